// What the board needs to drive quick capture: the gate in front of the shortcut, the test for
// another open modal dialog, and the submission of captured text to a task or the inbox.
import type { ClientTask } from '$tasks/types';
import type { ScribbleLine } from './workspace';

export type QuickCaptureTarget = 'scribble' | 'task';

export type QuickCaptureResult =
  { target: 'scribble'; linesAdded: number } | { target: 'task'; task: ClientTask | null };

export interface QuickCaptureTriggerOptions {
  isEnabled: () => boolean;
  isContextBlocked: () => boolean;
  onTrigger: () => unknown;
}

/** A handler for every shortcut event: runs `onTrigger` only while enabled and not blocked. */
export function createQuickCaptureTrigger({
  isEnabled,
  isContextBlocked,
  onTrigger,
}: QuickCaptureTriggerOptions): () => Promise<void> {
  return async () => {
    if (!isEnabled() || isContextBlocked()) return;
    await onTrigger();
  };
}

export interface QuickCapturePanels {
  settingsOpen: boolean;
  authOpen: boolean;
  historyOpen: boolean;
  welcomeOverlayOpen: boolean;
}

export interface QuickCaptureBlockInput {
  overlayOpen: boolean;
  panels: QuickCapturePanels;
  documentRef?: Document | null;
}

/** The attribute the capture overlay carries, so it never counts as another dialog. */
export const QUICK_CAPTURE_OVERLAY_ATTRIBUTE = 'data-quick-capture-overlay';

/** An open overlay is pulsed rather than blocked; any other open panel or modal dialog blocks. */
export function isQuickCaptureBlocked({
  overlayOpen,
  panels,
  documentRef,
}: QuickCaptureBlockInput): boolean {
  if (overlayOpen) return false;
  if (panels.settingsOpen || panels.authOpen || panels.historyOpen || panels.welcomeOverlayOpen) {
    return true;
  }
  if (!documentRef) return false;
  return Array.from(documentRef.querySelectorAll('[aria-modal="true"]')).some(
    (element) => element.getAttribute(QUICK_CAPTURE_OVERLAY_ATTRIBUTE) !== 'true',
  );
}

export interface QuickCaptureSubmitDeps {
  addTask: (
    title: string,
    options: { dueDate: string | null; recurrence: string; ink: string | null },
  ) => Promise<ClientTask | null | undefined | void>;
  addLines: (texts: string[], options: { position: 'start' | 'end' }) => ScribbleLine[];
  logMetricEvent: (kind: string, metadata?: Record<string, unknown>) => unknown;
}

export type SubmitQuickCapture = (
  text: string,
  options?: { target?: QuickCaptureTarget },
) => Promise<QuickCaptureResult>;

/** Metric logging never holds up or fails a capture. */
function logQuietly(deps: QuickCaptureSubmitDeps, kind: string, metadata: Record<string, unknown>) {
  try {
    void Promise.resolve(deps.logMetricEvent(kind, metadata)).catch(() => {});
  } catch {
    // Nothing to do: the capture itself succeeded.
  }
}

export function createQuickCaptureSubmitter(deps: QuickCaptureSubmitDeps): SubmitQuickCapture {
  return async (text, { target = 'scribble' } = {}) => {
    const trimmed = (text ?? '').trim();
    if (target === 'task') {
      if (trimmed === '') return { target: 'task', task: null };
      const task =
        (await deps.addTask(trimmed, { dueDate: null, recurrence: 'none', ink: null })) ?? null;
      logQuietly(deps, 'quick_capture_submitted', {
        target: 'task',
        hasTask: task !== null,
        titleLength: trimmed.length,
      });
      return { target: 'task', task };
    }
    const pieces = trimmed
      .split(/\r?\n/)
      .map((piece) => piece.trim())
      .filter((piece) => piece !== '');
    if (pieces.length === 0) return { target: 'scribble', linesAdded: 0 };
    const added = deps.addLines(pieces, { position: 'start' });
    logQuietly(deps, 'scribble_line_created', { source: 'quick_capture', count: added.length });
    logQuietly(deps, 'quick_capture_submitted', { target: 'scribble', lines: added.length });
    return { target: 'scribble', linesAdded: added.length };
  };
}
