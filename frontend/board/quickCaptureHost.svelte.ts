// The board's side of quick capture: the shortcut's label and switch, the listener for the
// native shortcut event, the overlay's state with its confirmations, and the inbox peek's
// show, hide and flash timers.
import {
  createQuickCaptureTrigger,
  isQuickCaptureBlocked,
  type QuickCapturePanels,
  type SubmitQuickCapture,
} from '$scribble/quickCapture';
import type { TryInvokeCommand } from '$shell/nativeCommands';

export const QUICK_CAPTURE_EVENT = 'quick-capture-triggered';
export const PULSE_MS = 220;
export const PEEK_FLASH_MS = 2400;
export const PEEK_HIDE_DELAY_MS = 120;
export const EMPTY_CAPTURE_MESSAGE = 'Type something before capturing.';

/** What the host reads of the native answer. */
interface ShortcutInfo {
  enabled?: boolean;
  display_label?: string;
}

export interface QuickCaptureHostDeps {
  submitQuickCapture: SubmitQuickCapture;
  logMetricEvent: (kind: string, metadata?: Record<string, unknown>) => unknown;
  showToast: (message: string) => void;
  isShellRuntime: () => boolean;
  tryInvokeCommand: TryInvokeCommand;
  listenToShellEvent: (event: string, handler: () => void) => Promise<(() => void) | null>;
  /** Whether the board shows its Scribble tab now. */
  isScribbleTabActive: () => boolean;
  /** The board's panels that block a capture; all closed until they exist. */
  panels?: () => QuickCapturePanels;
  documentRef?: () => Document | null;
  platform?: () => string;
}

const NO_PANELS: QuickCapturePanels = {
  settingsOpen: false,
  authOpen: false,
  historyOpen: false,
  welcomeOverlayOpen: false,
};

function browserPlatform(): string {
  if (typeof navigator === 'undefined') return '';
  const data = (navigator as Navigator & { userAgentData?: { platform?: string } }).userAgentData;
  return data?.platform || navigator.platform || '';
}

export function defaultShortcutLabel(platform: string): string {
  return /mac/i.test(platform) ? 'Option + Space' : 'Ctrl + Shift + Space';
}

export class QuickCaptureHost {
  shortcutLabel = $state('Ctrl + Shift + Space');
  enabled = $state(true);
  toggleBusy = $state(false);

  open = $state(false);
  text = $state('');
  busy = $state(false);
  errorMessage: string | null = $state(null);
  pulse = $state(false);

  peekShown = $state(false);
  pointerOverPeek = $state(false);

  readonly trigger: () => Promise<void>;

  private readonly deps: QuickCaptureHostDeps;
  private pulseTimer: ReturnType<typeof setTimeout> | null = null;
  private pulseFrame: number | null = null;
  private peekHideTimer: ReturnType<typeof setTimeout> | null = null;
  private peekFlashTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(deps: QuickCaptureHostDeps) {
    this.deps = deps;
    this.shortcutLabel = defaultShortcutLabel((deps.platform ?? browserPlatform)());
    this.trigger = createQuickCaptureTrigger({
      isEnabled: () => this.enabled,
      isContextBlocked: () =>
        isQuickCaptureBlocked({
          overlayOpen: this.open,
          panels: (deps.panels ?? (() => NO_PANELS))(),
          documentRef: deps.documentRef
            ? deps.documentRef()
            : typeof document === 'undefined'
              ? null
              : document,
        }),
      onTrigger: () => this.openQuickCaptureOverlay(),
    });
  }

  /** Starts what lives while the board is mounted; answers its stop. */
  mount(): () => void {
    let unlisten: (() => void) | null = null;
    let stopped = false;
    void this.loadQuickCaptureShortcutInfo();
    if (this.deps.isShellRuntime()) {
      this.deps
        .listenToShellEvent(QUICK_CAPTURE_EVENT, () => {
          void this.trigger();
        })
        .then(
          (stop) => {
            if (stopped) stop?.();
            else unlisten = stop;
          },
          (error: unknown) => console.error('Failed to attach quick capture listener:', error),
        );
    }
    return () => {
      stopped = true;
      unlisten?.();
      this.clearPulse();
      this.hideScribblePeek();
    };
  }

  async loadQuickCaptureShortcutInfo(): Promise<void> {
    if (!this.deps.isShellRuntime()) return;
    const info = await this.deps.tryInvokeCommand('get_quick_capture_shortcut_info');
    this.takeShortcutInfo(info);
  }

  async onToggleQuickCapture(enabled: boolean): Promise<void> {
    if (!this.deps.isShellRuntime()) {
      this.enabled = enabled;
      return;
    }
    if (this.toggleBusy) return;
    this.toggleBusy = true;
    try {
      const info = await this.deps.tryInvokeCommand('set_quick_capture_enabled_command', {
        enabled,
      });
      this.takeShortcutInfo(info);
    } catch (error) {
      console.error('Failed to update quick capture preference:', error);
    } finally {
      this.toggleBusy = false;
    }
  }

  private takeShortcutInfo(info: ShortcutInfo | null): void {
    if (!info || typeof info !== 'object') return;
    if (typeof info.display_label === 'string') this.shortcutLabel = info.display_label;
    if (typeof info.enabled === 'boolean') this.enabled = info.enabled;
  }

  openQuickCaptureOverlay(): void {
    if (this.open) {
      this.pulseQuickCaptureOverlay();
      return;
    }
    this.text = '';
    this.errorMessage = null;
    this.open = true;
    void Promise.resolve()
      .then(() => this.deps.logMetricEvent('quick_capture_opened', { source: 'shortcut' }))
      .catch(() => {});
  }

  private clearPulse(): void {
    if (this.pulseTimer !== null) clearTimeout(this.pulseTimer);
    if (this.pulseFrame !== null && typeof cancelAnimationFrame === 'function') {
      cancelAnimationFrame(this.pulseFrame);
    }
    this.pulseTimer = null;
    this.pulseFrame = null;
    this.pulse = false;
  }

  pulseQuickCaptureOverlay(): void {
    this.clearPulse();
    if (typeof window === 'undefined' || typeof requestAnimationFrame !== 'function') {
      this.pulse = true;
      return;
    }
    this.pulseFrame = requestAnimationFrame(() => {
      this.pulseFrame = null;
      this.pulse = true;
      this.pulseTimer = setTimeout(() => {
        this.pulseTimer = null;
        this.pulse = false;
      }, PULSE_MS);
    });
  }

  closeQuickCaptureOverlay(): void {
    this.clearPulse();
    this.open = false;
    this.busy = false;
    this.errorMessage = null;
    this.text = '';
  }

  setText(text: string): void {
    this.text = text;
    if (this.errorMessage !== null) this.errorMessage = null;
  }

  async confirmQuickCaptureToScribble(text: string = this.text): Promise<void> {
    if (text.trim() === '') {
      this.errorMessage = EMPTY_CAPTURE_MESSAGE;
      return;
    }
    this.busy = true;
    this.errorMessage = null;
    try {
      const result = await this.deps.submitQuickCapture(text, { target: 'scribble' });
      const added = result.target === 'scribble' ? result.linesAdded : 0;
      if (added > 0) {
        this.deps.showToast(added === 1 ? 'Captured to Scribble' : `Captured ${added} scribbles`);
      }
      this.closeQuickCaptureOverlay();
      if (added > 0) this.flashScribblePeek();
    } catch (error) {
      console.error('Failed to save quick capture entry:', error);
      this.errorMessage = 'Could not save your scribble. Please try again.';
      this.deps.showToast('Could not save quick capture');
    } finally {
      this.busy = false;
    }
  }

  async confirmQuickCaptureAsTask(text: string = this.text): Promise<void> {
    if (text.trim() === '') {
      this.errorMessage = EMPTY_CAPTURE_MESSAGE;
      return;
    }
    this.busy = true;
    this.errorMessage = null;
    try {
      const result = await this.deps.submitQuickCapture(text, { target: 'task' });
      this.closeQuickCaptureOverlay();
      const created = result.target === 'task' && result.task !== null;
      this.deps.showToast(created ? 'Added task' : 'Could not add task');
    } catch (error) {
      console.error('Failed to save quick capture entry as task:', error);
      this.errorMessage = 'Could not add your task. Please try again.';
      this.deps.showToast('Could not add task');
    } finally {
      this.busy = false;
    }
  }

  private cancelPeekHide(): void {
    if (this.peekHideTimer !== null) clearTimeout(this.peekHideTimer);
    this.peekHideTimer = null;
  }

  revealScribblePeek(): void {
    if (this.deps.isScribbleTabActive()) return;
    this.cancelPeekHide();
    this.peekShown = true;
  }

  hideScribblePeek(): void {
    this.cancelPeekHide();
    if (this.peekFlashTimer !== null) clearTimeout(this.peekFlashTimer);
    this.peekFlashTimer = null;
    this.peekShown = false;
  }

  flashScribblePeek(duration: number = PEEK_FLASH_MS): void {
    if (this.deps.isScribbleTabActive()) return;
    this.revealScribblePeek();
    if (this.peekFlashTimer !== null) clearTimeout(this.peekFlashTimer);
    this.peekFlashTimer = setTimeout(() => {
      this.peekFlashTimer = null;
      if (!this.deps.isScribbleTabActive() && !this.pointerOverPeek) this.hideScribblePeek();
    }, duration);
  }

  onPeekPointerEnter(): void {
    this.pointerOverPeek = true;
    this.revealScribblePeek();
  }

  onPeekPointerLeave(): void {
    this.pointerOverPeek = false;
    this.cancelPeekHide();
    this.peekHideTimer = setTimeout(() => {
      this.peekHideTimer = null;
      this.hideScribblePeek();
    }, PEEK_HIDE_DELAY_MS);
  }
}
