// The board answers the demo events from its mount on; what they do lives in entryPoints.ts,
// loaded at the first of them rather than at every start.
export const RUN_SCRIPT_EVENT = 'quorvel:run-script';
export const START_HERO_DEMO_EVENT = 'quorvel:start-hero-demo';
export const RECORD_HERO_DEMO_EVENT = 'quorvel:record-hero-demo';
const DEMO_EVENTS = [RUN_SCRIPT_EVENT, START_HERO_DEMO_EVENT, RECORD_HERO_DEMO_EVENT] as const;

/** What the board does for the demos. */
export interface DemoBoard {
  /** Closes the board's panels, overlays and dialogs and dismisses the offline notice. */
  closeAll(): void;
  openSettings(): void;
  /** Closes the welcome dialog and puts the tour at rest, writing no status. */
  pauseTour(): void;
  selectTab(tab: string): void;
}

export type DemoEventHandlers = Record<(typeof DEMO_EVENTS)[number], (event: Event) => void>;

/**
 * Listens for the demo events on the window; the first one loads their handlers, and every event
 * that came while they loaded is handed to them in the order it came. Returns the detach.
 */
export function attachDemoEvents(
  board: DemoBoard,
  load: () => Promise<{ demoEventHandlers(board: DemoBoard): DemoEventHandlers }> = () =>
    import('./entryPoints'),
): () => void {
  let handlers: DemoEventHandlers | null = null;
  let waiting: Event[] | null = null;
  let detached = false;
  const hand = (event: Event) => handlers?.[event.type as keyof DemoEventHandlers]?.(event);

  const onEvent = (event: Event) => {
    if (handlers) {
      hand(event);
      return;
    }
    if (waiting) {
      waiting.push(event);
      return;
    }
    waiting = [event];
    load().then(
      (module) => {
        const pending = waiting ?? [];
        waiting = null;
        if (detached) return;
        handlers = module.demoEventHandlers(board);
        for (const early of pending) hand(early);
      },
      (error: unknown) => {
        // The next event tries again.
        waiting = null;
        console.error('Failed to load the demos:', error);
      },
    );
  };

  for (const name of DEMO_EVENTS) window.addEventListener(name, onEvent);
  return () => {
    detached = true;
    for (const name of DEMO_EVENTS) window.removeEventListener(name, onEvent);
  };
}
