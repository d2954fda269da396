import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  createQuickCaptureSubmitter,
  createQuickCaptureTrigger,
  isQuickCaptureBlocked,
  type QuickCapturePanels,
  type QuickCaptureSubmitDeps,
} from './quickCapture';
import type { ClientTask } from '$tasks/types';

const closed: QuickCapturePanels = {
  settingsOpen: false,
  authOpen: false,
  historyOpen: false,
  welcomeOverlayOpen: false,
};

describe('createQuickCaptureTrigger', () => {
  it.each([
    { enabled: true, blocked: false, runs: 1 },
    { enabled: false, blocked: false, runs: 0 },
    { enabled: true, blocked: true, runs: 0 },
    { enabled: false, blocked: true, runs: 0 },
  ])('enabled $enabled, blocked $blocked runs onTrigger $runs times', async (row) => {
    const onTrigger = vi.fn();
    const trigger = createQuickCaptureTrigger({
      isEnabled: () => row.enabled,
      isContextBlocked: () => row.blocked,
      onTrigger,
    });
    await trigger();
    expect(onTrigger).toHaveBeenCalledTimes(row.runs);
  });

  it('waits for an asynchronous onTrigger and reads the flags at each call', async () => {
    let enabled = false;
    const order: string[] = [];
    const trigger = createQuickCaptureTrigger({
      isEnabled: () => enabled,
      isContextBlocked: () => false,
      onTrigger: async () => {
        await Promise.resolve();
        order.push('opened');
      },
    });
    await trigger();
    enabled = true;
    await trigger();
    order.push('after');
    expect(order).toEqual(['opened', 'after']);
  });
});

describe('isQuickCaptureBlocked', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  function dialog(attributes: Record<string, string>): void {
    const element = document.createElement('div');
    for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
    document.body.append(element);
  }

  it.each([
    { name: 'nothing open', overlayOpen: false, panels: {}, dom: [], blocked: false },
    {
      name: 'settings open',
      overlayOpen: false,
      panels: { settingsOpen: true },
      dom: [],
      blocked: true,
    },
    {
      name: 'sign-in open',
      overlayOpen: false,
      panels: { authOpen: true },
      dom: [],
      blocked: true,
    },
    {
      name: 'history open',
      overlayOpen: false,
      panels: { historyOpen: true },
      dom: [],
      blocked: true,
    },
    {
      name: 'welcome open',
      overlayOpen: false,
      panels: { welcomeOverlayOpen: true },
      dom: [],
      blocked: true,
    },
    {
      name: 'open overlay is pulsed even under a panel',
      overlayOpen: true,
      panels: { settingsOpen: true },
      dom: [{ 'aria-modal': 'true' }],
      blocked: false,
    },
    {
      name: 'another modal dialog (command palette)',
      overlayOpen: false,
      panels: {},
      dom: [{ role: 'dialog', 'aria-modal': 'true', 'aria-label': 'Command palette' }],
      blocked: true,
    },
    {
      name: 'only the capture overlay itself',
      overlayOpen: false,
      panels: {},
      dom: [{ 'aria-modal': 'true', 'data-quick-capture-overlay': 'true' }],
      blocked: false,
    },
    {
      name: 'a dialog that is not modal',
      overlayOpen: false,
      panels: {},
      dom: [{ role: 'dialog', 'aria-modal': 'false' }],
      blocked: false,
    },
  ])('$name', ({ overlayOpen, panels, dom, blocked }) => {
    for (const attributes of dom) dialog(attributes);
    expect(
      isQuickCaptureBlocked({
        overlayOpen,
        panels: { ...closed, ...panels },
        documentRef: document,
      }),
    ).toBe(blocked);
  });

  it('without a document only the panels count', () => {
    dialog({ 'aria-modal': 'true' });
    expect(isQuickCaptureBlocked({ overlayOpen: false, panels: closed, documentRef: null })).toBe(
      false,
    );
  });
});

describe('submitQuickCapture', () => {
  const task: ClientTask = {
    id: '7d1c1b2e-1111-4111-8111-111111111111',
    title: 'x',
    dueDate: null,
    isCompleted: false,
    completedAt: null,
    createdAt: '2026-03-04T14:00:00.000Z',
    sortOrder: 0,
    recurrence: 'none',
    ink: null,
  };

  function setup(overrides: Partial<QuickCaptureSubmitDeps> = {}) {
    const deps = {
      addTask: vi.fn(async () => task),
      addLines: vi.fn((texts: string[]) =>
        texts.map((text, i) => ({ id: `l${i}`, text, ink: null })),
      ),
      logMetricEvent: vi.fn(),
      ...overrides,
    };
    return { deps, submit: createQuickCaptureSubmitter(deps) };
  }

  it.each([
    {
      name: 'two lines with a blank and a line of spaces go to the inbox start',
      text: 'first\n\n   \r\nsecond',
      lines: ['first', 'second'],
      result: { target: 'scribble', linesAdded: 2 },
    },
    {
      name: 'pieces are trimmed',
      text: '  a  \n b ',
      lines: ['a', 'b'],
      result: { target: 'scribble', linesAdded: 2 },
    },
    {
      name: 'spaces only',
      text: '   \n  ',
      lines: null,
      result: { target: 'scribble', linesAdded: 0 },
    },
    { name: 'empty text', text: '', lines: null, result: { target: 'scribble', linesAdded: 0 } },
  ])('scribble: $name', async ({ text, lines, result }) => {
    const { deps, submit } = setup();
    expect(await submit(text)).toEqual(result);
    if (lines) {
      expect(deps.addLines).toHaveBeenCalledWith(lines, { position: 'start' });
      expect(vi.mocked(deps.logMetricEvent).mock.calls).toEqual([
        ['scribble_line_created', { source: 'quick_capture', count: lines.length }],
        ['quick_capture_submitted', { target: 'scribble', lines: lines.length }],
      ]);
    } else {
      expect(deps.addLines).not.toHaveBeenCalled();
      expect(deps.logMetricEvent).not.toHaveBeenCalled();
    }
  });

  it.each([
    {
      name: 'a line break stays in the title',
      text: '  call Ana\nabout rent  ',
      title: 'call Ana\nabout rent',
      answer: task,
      hasTask: true,
    },
    { name: 'no task came back', text: 'x', title: 'x', answer: undefined, hasTask: false },
  ])('task: $name', async ({ text, title, answer, hasTask }) => {
    const { deps, submit } = setup({ addTask: vi.fn(async () => answer) });
    const result = await submit(text, { target: 'task' });
    expect(result).toEqual({ target: 'task', task: answer ?? null });
    expect(deps.addTask).toHaveBeenCalledWith(title, {
      dueDate: null,
      recurrence: 'none',
      ink: null,
    });
    expect(deps.logMetricEvent).toHaveBeenCalledWith('quick_capture_submitted', {
      target: 'task',
      hasTask,
      titleLength: title.length,
    });
  });

  it('task: blank text creates nothing and logs nothing', async () => {
    const { deps, submit } = setup();
    expect(await submit('  \n ', { target: 'task' })).toEqual({ target: 'task', task: null });
    expect(deps.addTask).not.toHaveBeenCalled();
    expect(deps.logMetricEvent).not.toHaveBeenCalled();
  });

  it('task: a failing addTask reaches the caller and logs nothing', async () => {
    const { deps, submit } = setup({
      addTask: vi.fn(async () => {
        throw new Error('database is locked');
      }),
    });
    await expect(submit('x', { target: 'task' })).rejects.toThrow('database is locked');
    expect(deps.logMetricEvent).not.toHaveBeenCalled();
  });

  it('a failing metric call never fails the capture', async () => {
    const { submit } = setup({
      logMetricEvent: vi.fn(() => {
        throw new Error('metrics down');
      }),
    });
    expect(await submit('a')).toEqual({ target: 'scribble', linesAdded: 1 });
    const rejecting = setup({ logMetricEvent: vi.fn(async () => Promise.reject(new Error('no'))) });
    expect(await rejecting.submit('a', { target: 'task' })).toEqual({ target: 'task', task });
  });
});
