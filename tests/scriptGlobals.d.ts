// What the test and bench scripts keep on the page's window: hooks the fixtures install and the
// page's scripted entry points (for example `__QUORVEL_TASK_STORE__`), read inside evaluate
// callbacks where the page's own modules are not in reach.
interface Window {
  [hook: `__${string}`]: any;
  syncPage?: any;
  getCaretCoordinates?: any;
}
