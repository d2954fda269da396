import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { render, cleanup, fireEvent } from '@testing-library/svelte';
import type { ClientTask } from './types';

const store = vi.hoisted(() => ({
  setTaskInk: vi.fn(),
  toggleComplete: vi.fn(),
  updateTaskTitle: vi.fn(),
  logMetricEvent: vi.fn(async () => {}),
  toasts: [] as string[],
}));

vi.mock('./taskStore', () => ({
  toggleComplete: store.toggleComplete,
  updateTaskTitle: store.updateTaskTitle,
  deleteTask: vi.fn(),
  setTaskDueDate: vi.fn(),
  duplicateTask: vi.fn(),
  setTaskRecurrence: vi.fn(),
  setTaskInk: store.setTaskInk,
}));
vi.mock('$shell/toast', () => ({ showToast: (message: string) => store.toasts.push(message) }));
vi.mock('$shell/metrics', async (original) => ({
  ...(await original<typeof import('$shell/metrics')>()),
  logMetricEvent: store.logMetricEvent,
}));

import TaskItem from './TaskItem.svelte';

function task(fields: Partial<ClientTask> = {}): ClientTask {
  return {
    id: 't1',
    title: 'Card',
    dueDate: null,
    isCompleted: false,
    completedAt: null,
    createdAt: new Date().toISOString(),
    sortOrder: 0,
    recurrence: 'none',
    ink: null,
    ...fields,
  };
}

beforeEach(() => {
  store.setTaskInk.mockReset();
  store.toggleComplete.mockReset();
  store.updateTaskTitle.mockReset();
  store.logMetricEvent.mockClear();
  store.toasts.length = 0;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('TaskItem', () => {
  test('carries the attributes and state classes the walkthroughs use', () => {
    const due = new Date(Date.now() - 3 * 3_600_000);
    due.setMinutes(30);
    const { container } = render(TaskItem, {
      task: task({ dueDate: due.toISOString(), ink: 'made-up' }),
    });
    const card = container.querySelector('.task-card') as HTMLElement;
    expect(card.dataset.taskId).toBe('t1');
    expect(card.dataset.inkTarget).toBe('t1');
    expect(card.dataset.hasDueDate).toBe('true');
    expect(card.dataset.overdue).toBe('true');
    expect(card.classList.contains('task-card--state-overdue')).toBe(true);
    expect(card.style.getPropertyValue('--task-ink-color')).toBe('var(--accent-color)');
    expect(container.querySelector('.task-card__meta-text--overdue')?.textContent).toMatch(
      /hrs? late/,
    );
  });

  test('the checkbox shows checked at once and completes 180 ms later, once', async () => {
    vi.useFakeTimers();
    store.toggleComplete.mockResolvedValue(task({ isCompleted: true }));
    const { container } = render(TaskItem, { task: task() });
    const box = container.querySelector('.task-card__checkbox') as HTMLButtonElement;
    await fireEvent.click(box);
    await fireEvent.click(box);
    expect(box.classList.contains('task-card__checkbox--checked')).toBe(true);
    await vi.advanceTimersByTimeAsync(179);
    expect(store.toggleComplete).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(2);
    expect(store.toggleComplete).toHaveBeenCalledTimes(1);
    expect(store.toasts).toEqual(['Task completed. Nice job.']);
  });

  test('clicking the filled mark removes the ink, and a refusal puts it back', async () => {
    store.setTaskInk.mockRejectedValueOnce(new Error('disk full'));
    const { container } = render(TaskItem, { task: task({ ink: 'coral' }) });
    const mark = container.querySelector('.task-card__ink-indicator') as HTMLButtonElement;
    expect(mark.getAttribute('aria-label')).toBe('Remove Coral ink');
    await fireEvent.click(mark);
    await settle();
    expect(store.setTaskInk).toHaveBeenCalledWith('t1', null);
    expect(store.toasts).toEqual(['Could not remove ink']);
    expect(mark.classList.contains('task-card__ink-indicator--filled')).toBe(true);
  });

  test('the click that ends a drag of the mark never removes the ink', async () => {
    store.setTaskInk.mockResolvedValue(task());
    const { container } = render(TaskItem, { task: task({ ink: 'sky' }) });
    const mark = container.querySelector('.task-card__ink-indicator') as HTMLButtonElement;
    const data = { setData: vi.fn(), effectAllowed: '' };
    // Engines differ: the click may come before or after the drag's end.
    await fireEvent(
      mark,
      Object.assign(new Event('dragstart', { bubbles: true, cancelable: true }), {
        dataTransfer: data,
      }),
    );
    await fireEvent.click(mark);
    await fireEvent(mark, new Event('dragend', { bubbles: true }));
    await settle();
    expect(store.setTaskInk).not.toHaveBeenCalled();
    expect(data.setData).toHaveBeenCalledWith('application/quorvel-source', 'task:t1');
    // A later, real click still removes it.
    await fireEvent(mark, new Event('pointerdown', { bubbles: true }));
    await fireEvent.click(mark);
    await settle();
    expect(store.setTaskInk).toHaveBeenCalledWith('t1', null);
    expect(store.toasts).toEqual(['Removed Sky ink']);
  });

  test('an apply event stores the ink and announces it', async () => {
    store.setTaskInk.mockResolvedValue(task({ ink: 'lagoon' }));
    const heard: unknown[] = [];
    const listener = (event: Event) => heard.push((event as CustomEvent).detail);
    window.addEventListener('quorvel:ink-applied', listener);
    const { container } = render(TaskItem, { task: task() });
    const card = container.querySelector('.task-card') as HTMLElement;
    card.dispatchEvent(
      new CustomEvent('quorvel-apply-ink', {
        detail: { inkId: 'lagoon', source: 'pointer-global' },
        bubbles: true,
      }),
    );
    await settle();
    window.removeEventListener('quorvel:ink-applied', listener);
    expect(heard).toEqual([{ taskId: 't1', inkId: 'lagoon', source: 'pointer-global' }]);
    expect(store.toasts).toEqual(['Added Lagoon ink']);
  });

  test('a scripted apply without a source reports none', async () => {
    store.setTaskInk.mockResolvedValue(task({ ink: 'ember' }));
    const heard: unknown[] = [];
    const listener = (event: Event) => heard.push((event as CustomEvent).detail);
    window.addEventListener('quorvel:ink-applied', listener);
    const { container } = render(TaskItem, { task: task() });
    container
      .querySelector('.task-card')!
      .dispatchEvent(
        new CustomEvent('quorvel-apply-ink', { detail: { inkId: 'ember' }, bubbles: true }),
      );
    await settle();
    window.removeEventListener('quorvel:ink-applied', listener);
    expect(heard).toEqual([{ taskId: 't1', inkId: 'ember', source: undefined }]);
    expect(store.logMetricEvent).toHaveBeenCalledWith('ink_applied_to_task', {
      taskId: 't1',
      ink: 'ember',
      source: undefined,
    });
  });

  test("a promotion highlights only the promoted task's card, for 900 ms", async () => {
    vi.useFakeTimers();
    const first = render(TaskItem, { task: task({ id: 't1' }) });
    const second = render(TaskItem, { task: task({ id: 't2', title: 'Other' }) });
    const promoted = () =>
      [first, second].map((view) =>
        view.container.querySelector('.task-card')!.classList.contains('task-card--promoted'),
      );
    window.dispatchEvent(new CustomEvent('quorvel-task-promoted', { detail: { taskId: 't2' } }));
    await vi.advanceTimersByTimeAsync(1);
    expect(promoted()).toEqual([false, true]);
    await vi.advanceTimersByTimeAsync(900);
    expect(promoted()).toEqual([false, false]);
    second.unmount();
    window.dispatchEvent(new CustomEvent('quorvel-task-promoted', { detail: { taskId: 't1' } }));
    await vi.advanceTimersByTimeAsync(1);
    expect(
      first.container.querySelector('.task-card')!.classList.contains('task-card--promoted'),
    ).toBe(true);
  });

  describe('reads the clock again with every new task', () => {
    // Thursday 5 March 2026 10:00 local; the task is due at 10:30 the same day.
    const start = new Date(2026, 2, 5, 10, 0);
    const due = new Date(2026, 2, 5, 10, 30).toISOString();
    const created = new Date(2026, 2, 5, 8, 0).toISOString();
    const card = (container: HTMLElement) => container.querySelector('.task-card') as HTMLElement;
    const meta = (container: HTMLElement) =>
      container.querySelector('.task-card__meta-text')?.textContent ?? '';
    const track = (container: HTMLElement) =>
      container.querySelector('.task-card__timeline-track') as HTMLElement;

    beforeEach(() => {
      vi.useFakeTimers({ toFake: ['Date'] });
      vi.setSystemTime(start);
    });

    test('a task handed in by the list', async () => {
      const view = render(TaskItem, { task: task({ dueDate: due, createdAt: created }) });
      expect(meta(view.container)).toMatch(/^Today/);
      expect(card(view.container).classList.contains('task-card--due-warning')).toBe(false);
      expect(track(view.container).getAttribute('aria-valuenow')).toBe('80');

      vi.setSystemTime(new Date(2026, 2, 5, 10, 20));
      await view.rerender({ task: task({ dueDate: due, createdAt: created, title: 'Renamed' }) });
      expect(card(view.container).classList.contains('task-card--due-warning')).toBe(true);
      expect(track(view.container).dataset.state).toBe('warning');
      expect(track(view.container).getAttribute('aria-valuenow')).toBe('93');

      // A realtime update with the same fields is a new task value all the same.
      vi.setSystemTime(new Date(2026, 2, 5, 12, 0));
      await view.rerender({ task: task({ dueDate: due, createdAt: created, title: 'Renamed' }) });
      expect(meta(view.container)).toBe('1 hr late');
      expect(card(view.container).dataset.overdue).toBe('true');
      expect(track(view.container).dataset.state).toBe('overdue');
    });

    test("the card's own title edit", async () => {
      const view = render(TaskItem, { task: task({ dueDate: due, createdAt: created }) });
      expect(meta(view.container)).toMatch(/^Today/);
      vi.setSystemTime(new Date(2026, 2, 5, 11, 0));
      store.updateTaskTitle.mockResolvedValue(
        task({ dueDate: due, createdAt: created, title: 'Renamed' }),
      );
      await fireEvent.dblClick(view.container.querySelector('.task-card__title')!);
      const editor = view.container.querySelector('.task-card__title-input') as HTMLInputElement;
      await fireEvent.input(editor, { target: { value: 'Renamed' } });
      await fireEvent.keyDown(editor, { key: 'Enter' });
      await settle();
      expect(store.updateTaskTitle).toHaveBeenCalledWith('t1', 'Renamed');
      expect(meta(view.container)).toBe('30 mins late');
      expect(card(view.container).dataset.overdue).toBe('true');
    });
  });
});
