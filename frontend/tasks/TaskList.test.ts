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
});
