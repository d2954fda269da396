import { afterEach, describe, expect, it, vi } from 'vitest';
import { promoteDroppedScribble, registerScribbleDrop } from './scribbleDrop';
import type { DroppedScribble } from './inkTransfer';

const dropped: DroppedScribble = { text: 'call the plumber', lineIds: ['l1'], smartDue: null };

describe('promoteDroppedScribble', () => {
  const stops: (() => void)[] = [];
  afterEach(() => {
    while (stops.length) stops.pop()!();
    vi.restoreAllMocks();
  });

  it('hands the drop to the latest registration, and to the one before once that goes', async () => {
    const first = vi.fn(async () => {});
    const second = vi.fn(async () => {});
    stops.push(registerScribbleDrop(first));
    const stopSecond = registerScribbleDrop(second);
    await promoteDroppedScribble(dropped, 'ink-rose');
    expect(second).toHaveBeenCalledWith(dropped, 'ink-rose');
    expect(first).not.toHaveBeenCalled();
    stopSecond();
    await promoteDroppedScribble(dropped, 'ink-sky');
    expect(first).toHaveBeenCalledWith(dropped, 'ink-sky');
  });

  it('drops nothing silently when no layer takes the text', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(promoteDroppedScribble(dropped, 'ink-rose')).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith('[InkPalette] No handler takes dropped scribble text.');
  });
});
