import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { render, screen, cleanup, fireEvent } from '@testing-library/svelte';
import { writable } from 'svelte/store';
import type { ClientTask } from './types';

const state = vi.hoisted(() => ({
  tasks: null as unknown as ReturnType<typeof writable<ClientTask[]>>,
  load: null as unknown as ReturnType<typeof writable<{ status: string; error?: string }>>,
  refresh: vi.fn(async () => {}),
}));

vi.mock('./taskStore', async () => {
  const { writable } = await import('svelte/store');
  state.tasks = writable<ClientTask[]>([]);
  state.load = writable({ status: 'ready' });
  return {
    tasks: { subscribe: state.tasks.subscribe },
    taskLoadState: { subscribe: state.load.subscribe },
    refreshTasks: state.refresh,
    reorderNoDateTasks: vi.fn(async () => {}),
    toggleComplete: vi.fn(),
    updateTaskTitle: vi.fn(),
    deleteTask: vi.fn(),
    setTaskDueDate: vi.fn(),
    duplicateTask: vi.fn(),
    setTaskRecurrence: vi.fn(),
    setTaskInk: vi.fn(),
  };
});

import TaskList from './TaskList.svelte';
import { reorderNoDateTasks } from './taskStore';

function task(id: string, fields: Partial<ClientTask> = {}): ClientTask {
  return {
    id,
    title: id,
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
  vi.mocked(reorderNoDateTasks).mockClear();
  state.tasks.set([]);
  state.load.set({ status: 'ready' });
});
afterEach(() => cleanup());

describe('TaskList', () => {
  test('a failed load offers "Try again", never "No tasks yet"', async () => {
    state.load.set({ status: 'failed', error: 'disk gone' });
    render(TaskList, {});
    expect(screen.getByText('Could not load your tasks.')).toBeTruthy();
    expect(screen.queryByText('No tasks yet')).toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(state.refresh).toHaveBeenCalledOnce();
  });

  test.each([
    ['all', [], 'No tasks yet'],
    ['none', [task('a', { ink: 'ember' })], 'No unassigned tasks yet.'],
    ['sky', [task('a')], 'No tasks in Sky ink yet.'],
    ['made-up', [], 'No tasks in this ink yet.'],
  ] as const)('empty state under the filter %s', (filter, list, text) => {
    state.tasks.set([...list]);
    render(TaskList, { inkFilter: filter });
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'View older history' })).toBeNull();
  });

  test('sections with counts; N asks for the composer unless typing', async () => {
    const onCreateTask = vi.fn();
    state.tasks.set([task('a'), task('b'), task('c'), task('<b>bold</b>', { isCompleted: true })]);
    render(TaskList, { onCreateTask });
    expect(screen.getByText('3 tasks')).toBeTruthy();
    expect(screen.getByText('1 task')).toBeTruthy();
    expect(screen.getByRole('heading', { name: '<b>bold</b>' })).toBeTruthy();
    await fireEvent.keyDown(window, { key: 'N', shiftKey: true });
    await fireEvent.keyDown(window, { key: 'n', ctrlKey: true });
    const input = document.createElement('input');
    document.body.append(input);
    await fireEvent.keyDown(input, { key: 'n' });
    expect(onCreateTask).toHaveBeenCalledTimes(1);
    input.remove();
  });

  describe('reordering undated tasks', () => {
    const transfer = () => ({
      setData: vi.fn(),
      setDragImage: vi.fn(),
      effectAllowed: '',
      dropEffect: '',
    });
    const item = (container: HTMLElement, id: string) =>
      [...container.querySelectorAll<HTMLElement>('.task-list__item--draggable')].find(
        (element) => element.querySelector('.task-card')?.getAttribute('data-task-id') === id,
      )!;

    test('the dragged item is the hovered one until another is entered', async () => {
      state.tasks.set([task('a'), task('b'), task('c')]);
      const { container } = render(TaskList, {});
      await fireEvent.dragStart(item(container, 'b'), { dataTransfer: transfer() });
      const classes = (id: string) => [
        item(container, id).classList.contains('task-list__item--dragging'),
        item(container, id).classList.contains('task-list__item--dragover'),
      ];
      expect(classes('b')).toEqual([true, true]);
      expect(classes('a')).toEqual([false, false]);
      await fireEvent.dragEnter(item(container, 'a'), { dataTransfer: transfer() });
      expect(classes('b')).toEqual([true, false]);
      expect(classes('a')).toEqual([false, true]);
    });

    test('under an ink filter only the visible undated tasks are sent', async () => {
      state.tasks.set([
        task('r1', { ink: 'ember' }),
        task('h1', { ink: 'sky' }),
        task('r2', { ink: 'ember' }),
        task('h2'),
        task('r3', { ink: 'ember' }),
        task('dated', { ink: 'ember', dueDate: new Date(2099, 0, 1).toISOString() }),
      ]);
      const { container } = render(TaskList, { inkFilter: 'ember' });
      await fireEvent.dragStart(item(container, 'r3'), { dataTransfer: transfer() });
      await fireEvent.dragEnter(item(container, 'r1'), { dataTransfer: transfer() });
      await fireEvent.drop(item(container, 'r1'), { dataTransfer: transfer() });
      expect(reorderNoDateTasks).toHaveBeenCalledExactlyOnceWith(['r3', 'r1', 'r2']);
    });
  });
});
