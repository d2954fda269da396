/** The ink that most open tasks carry; a tie goes to the one seen first. */
export function pickDominantInk(inks: readonly (string | null | undefined)[]): string {
  // Map keeps first-occurrence order, so a strict ">" leaves ties to the earlier ink.
  const counts = new Map<string, number>();
  for (const ink of inks) {
    if (ink) counts.set(ink, (counts.get(ink) ?? 0) + 1);
  }
  let best = 'none';
  let bestCount = 0;
  for (const [ink, count] of counts) {
    if (count > bestCount) {
      best = ink;
      bestCount = count;
    }
  }
  return best;
}

/** The inks the atmosphere weighs: open inked tasks, every 10th one beyond 100 tasks. */
export function collectActiveInkColors(
  tasks: readonly { ink: string | null; isCompleted: boolean }[],
): string[] {
  const step = tasks.length > 100 ? 10 : 1;
  const inks: string[] = [];
  for (let index = 0; index < tasks.length; index += step) {
    const task = tasks[index];
    if (!task.isCompleted && task.ink) inks.push(task.ink);
  }
  return inks;
}
