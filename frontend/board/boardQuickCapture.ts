// The board's quick-capture host over the page's own bridge, toasts, metrics and stores.
import { isShellRuntime, listenToShellEvent, tryInvokeCommand } from '$shell/shellBridge';
import { showToast } from '$shell/toast';
import { logMetricEvent } from '$shell/metrics';
import { submitQuickCapture } from '$scribble/submitQuickCapture';
import type { QuickCapturePanels } from '$scribble/quickCapture';
import { QuickCaptureHost } from './quickCaptureHost.svelte';

export interface BoardQuickCaptureOptions {
  isScribbleTabActive: () => boolean;
  panels?: () => QuickCapturePanels;
}

export function createBoardQuickCaptureHost(options: BoardQuickCaptureOptions): QuickCaptureHost {
  return new QuickCaptureHost({
    submitQuickCapture,
    logMetricEvent,
    showToast,
    isShellRuntime,
    tryInvokeCommand,
    listenToShellEvent: (event, handler) => listenToShellEvent(event, () => handler()),
    isScribbleTabActive: options.isScribbleTabActive,
    panels: options.panels,
  });
}
