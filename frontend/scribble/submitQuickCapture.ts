// Quick capture's submission, wired to the page's task store, scribble store and metrics.
import { addTask } from '$tasks/taskStore';
import { logMetricEvent } from '$shell/metrics';
import { createQuickCaptureSubmitter, type SubmitQuickCapture } from './quickCapture';
import { scribble } from './scribbleStore';

export const submitQuickCapture: SubmitQuickCapture = createQuickCaptureSubmitter({
  addTask,
  addLines: (texts, options) => scribble.addLines(texts, options),
  logMetricEvent,
});
