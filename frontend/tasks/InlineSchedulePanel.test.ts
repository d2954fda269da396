import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import InlineSchedulePanel from './InlineSchedulePanel.svelte';

const NOW = new Date(2026, 2, 4, 14, 0);
const VALUE = new Date(2026, 2, 6, 9, 0).toISOString();
const local = (month: number, day: number, hours: number) =>
  new Date(2026, month - 1, day, hours, 0).toISOString();

function setup(props: Record<string, unknown> = {}) {
  const save = vi.fn();
  const clear = vi.fn();
  const cancel = vi.fn();
  const view = render(InlineSchedulePanel, {
    props: { open: true, value: VALUE, recurrence: 'none', save, clear, cancel, ...props },
  });
  const input = screen.getByLabelText('Schedule task') as HTMLInputElement;
  return { save, clear, cancel, input, view };
}

async function type(input: HTMLInputElement, text: string) {
  await fireEvent.input(input, { target: { value: text } });
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('InlineSchedulePanel', () => {
  it('opens with the focus in its text field and the classes the demos use', async () => {
    const { input } = setup();
    await vi.waitFor(() => expect(document.activeElement).toBe(input));
    expect(input.classList.contains('inline-schedule__input')).toBe(true);
    expect(input.closest('.inline-schedule')).not.toBeNull();
    expect(input.placeholder).toBe('Type a date… (e.g. Fri 5pm)');
  });

  it.each([
    { typed: 'tomorrow', dueDate: local(3, 5, 17), recurrence: 'none' },
    { typed: 'next week 5pm weekly', dueDate: local(3, 11, 17), recurrence: 'weekly' },
    { typed: 'tom', dueDate: local(3, 5, 9), recurrence: 'none' },
  ])('$typed + Enter saves', async ({ typed, dueDate, recurrence }) => {
    const { input, save } = setup();
    const events: unknown[] = [];
    input
      .closest('.inline-schedule')!
      .addEventListener('save', (event) => events.push((event as CustomEvent).detail));
    await type(input, typed);
    await fireEvent.keyDown(input, { key: 'Enter' });
    expect(save).toHaveBeenCalledWith({ dueDate, recurrence });
    expect(events).toEqual([{ dueDate, recurrence }]);
  });

  it('xyz + Enter shows the hint and keeps the due date', async () => {
    const { input, save, clear } = setup();
    await type(input, 'xyz');
    expect(screen.getByRole('status').textContent).toBe("Couldn't understand that date.");
    await fireEvent.keyDown(input, { key: 'Enter' });
    expect(save).not.toHaveBeenCalled();
    expect(clear).not.toHaveBeenCalled();
    await fireEvent.keyDown(input, { key: 'ArrowDown' });
    await fireEvent.keyDown(input, { key: 'Enter' });
    expect(save).toHaveBeenCalledWith({ dueDate: local(3, 4, 9), recurrence: 'none' });
  });

  it('shows the parsed suggestion with its repeat badge', async () => {
    const { input } = setup();
    await type(input, 'next month');
    expect(screen.getByLabelText('Repeat Monthly').textContent).toBe('Monthly');
  });

  it('Escape and the close button cancel', async () => {
    const { input, cancel } = setup();
    await fireEvent.keyDown(input, { key: 'Escape' });
    await fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(cancel).toHaveBeenCalledTimes(2);
  });

  it('without a value shows the quick picks; a chip commits at 17:00', async () => {
    const { save, clear } = setup({ value: null });
    const picks = screen.getByRole('group', { name: 'Quick picks' });
    expect(picks.querySelectorAll('button')).toHaveLength(6);
    await fireEvent.click(screen.getByRole('button', { name: 'Weekend' }));
    expect(save).toHaveBeenCalledWith({ dueDate: local(3, 7, 17), recurrence: 'none' });
    await fireEvent.click(screen.getByRole('button', { name: /No date/ }));
    expect(clear).toHaveBeenCalledTimes(1);
  });

  it('tokens open their option rows; time, day shift and repeat commit', async () => {
    const { save } = setup({ recurrence: 'custom:week:2' });
    expect(screen.getByRole('button', { name: 'Time: 09:00' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Repeat: Every 2 weeks' }).textContent).toBe('2w');
    await fireEvent.click(screen.getByRole('button', { name: 'Time: 09:00' }));
    const times = screen.getByRole('group', { name: 'Time' });
    expect(times.querySelector('[aria-pressed="true"]')?.textContent).toBe('09:00');
    await fireEvent.click(screen.getByRole('button', { name: '20:00' }));
    expect(save).toHaveBeenLastCalledWith({
      dueDate: local(3, 6, 20),
      recurrence: 'custom:week:2',
    });

    await fireEvent.click(screen.getByRole('button', { name: /^Date: / }));
    await fireEvent.click(screen.getByRole('button', { name: 'Previous day' }));
    expect(save).toHaveBeenLastCalledWith({ dueDate: local(3, 5, 9), recurrence: 'custom:week:2' });

    await fireEvent.click(screen.getByRole('button', { name: /^Repeat: / }));
    expect(screen.getByRole('button', { name: 'Custom' }).getAttribute('aria-pressed')).toBe(
      'true',
    );
    await fireEvent.click(screen.getByRole('button', { name: 'Weekdays' }));
    expect(save).toHaveBeenLastCalledWith({ dueDate: VALUE, recurrence: 'weekdays' });
  });

  it('the custom editor sets a count and a unit', async () => {
    const { save } = setup({ recurrence: 'custom:week:2' });
    await fireEvent.click(screen.getByRole('button', { name: /^Repeat: / }));
    await fireEvent.click(screen.getByRole('button', { name: 'Custom' }));
    const editor = screen.getByRole('group', { name: 'Custom recurrence' });
    expect(editor).toBeTruthy();
    await fireEvent.click(screen.getByRole('button', { name: 'Increase interval' }));
    await fireEvent.click(screen.getByRole('button', { name: 'days' }));
    await fireEvent.click(screen.getByRole('button', { name: 'Set' }));
    expect(save).toHaveBeenLastCalledWith({ dueDate: VALUE, recurrence: 'custom:day:3' });
  });

  it('a pointer press outside the panel cancels it when the press ends', async () => {
    const { cancel } = setup();
    await fireEvent.pointerDown(document.body);
    expect(cancel).not.toHaveBeenCalled();
    await fireEvent.pointerUp(document.body);
    expect(cancel).toHaveBeenCalledTimes(1);
    // A press that a platform drag takes over ends as a cancel.
    await fireEvent.pointerDown(document.body);
    await fireEvent(document.body, new Event('pointercancel', { bubbles: true }));
    expect(cancel).toHaveBeenCalledTimes(2);
  });

  it('a press inside the panel does not cancel it, wherever it ends', async () => {
    const { cancel } = setup();
    await fireEvent.pointerDown(screen.getByRole('textbox', { name: 'Schedule task' }));
    await fireEvent.pointerUp(document.body);
    expect(cancel).not.toHaveBeenCalled();
  });
});
