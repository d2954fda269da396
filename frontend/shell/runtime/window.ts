// Guest module for the page's own window, through the shell's window plug-in.
import { invoke } from './core';
import { listen, type ShellEvent, type UnlistenFn } from './event';
import { requireInternals } from './internals';
import type { PositionValue, SizeValue } from '../nativeCommands';

export const WINDOW_RESIZED_EVENT = 'quorvel://resize';
export const WINDOW_MOVED_EVENT = 'quorvel://move';

export class LogicalSize {
  readonly type = 'Logical';
  constructor(
    readonly width: number,
    readonly height: number,
  ) {}
}

export class PhysicalSize {
  readonly type = 'Physical';
  constructor(
    readonly width: number,
    readonly height: number,
  ) {}
  toLogical(scaleFactor: number): LogicalSize {
    return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor);
  }
}

export class LogicalPosition {
  readonly type = 'Logical';
  constructor(
    readonly x: number,
    readonly y: number,
  ) {}
}

export class PhysicalPosition {
  readonly type = 'Physical';
  constructor(
    readonly x: number,
    readonly y: number,
  ) {}
  toLogical(scaleFactor: number): LogicalPosition {
    return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor);
  }
}

/** A size or position in either unit, as the set operations take it. */
export type { PositionValue, SizeValue } from '../nativeCommands';

interface SizeRecord {
  width: number;
  height: number;
}
interface PositionRecord {
  x: number;
  y: number;
}

/** A handle on one shell window, addressed by its label. */
export class AppWindow {
  constructor(readonly label: string) {}

  async innerSize(): Promise<PhysicalSize> {
    const size = await invoke('plugin:window|inner_size', { label: this.label });
    return new PhysicalSize(size.width, size.height);
  }
  async outerSize(): Promise<PhysicalSize> {
    const size = await invoke('plugin:window|outer_size', { label: this.label });
    return new PhysicalSize(size.width, size.height);
  }
  async outerPosition(): Promise<PhysicalPosition> {
    const position = await invoke('plugin:window|outer_position', { label: this.label });
    return new PhysicalPosition(position.x, position.y);
  }
  scaleFactor(): Promise<number> {
    return invoke('plugin:window|scale_factor', { label: this.label });
  }
  isMaximized(): Promise<boolean> {
    return invoke('plugin:window|is_maximized', { label: this.label });
  }
  maximize(): Promise<void> {
    return invoke('plugin:window|maximize', { label: this.label });
  }
  unmaximize(): Promise<void> {
    return invoke('plugin:window|unmaximize', { label: this.label });
  }
  setSize(size: SizeValue): Promise<void> {
    return invoke('plugin:window|set_size', {
      label: this.label,
      value: { type: size.type, width: size.width, height: size.height },
    });
  }
  setPosition(position: PositionValue): Promise<void> {
    return invoke('plugin:window|set_position', {
      label: this.label,
      value: { type: position.type, x: position.x, y: position.y },
    });
  }
  show(): Promise<void> {
    return invoke('plugin:window|show', { label: this.label });
  }
  unminimize(): Promise<void> {
    return invoke('plugin:window|unminimize', { label: this.label });
  }
  setFocus(): Promise<void> {
    return invoke('plugin:window|set_focus', { label: this.label });
  }
  startDragging(): Promise<void> {
    return invoke('plugin:window|start_dragging', { label: this.label });
  }
  /** The title bar's double click; the plain toggle command is not granted to the page. */
  internalToggleMaximize(): Promise<void> {
    return invoke('plugin:window|internal_toggle_maximize', { label: this.label });
  }

  /** Resize events carry the new inner size in physical pixels. */
  onResized(handler: (event: ShellEvent<PhysicalSize>) => void): Promise<UnlistenFn> {
    return listen<SizeRecord>(
      WINDOW_RESIZED_EVENT,
      (event) =>
        handler({ ...event, payload: new PhysicalSize(event.payload.width, event.payload.height) }),
      { kind: 'Window', label: this.label },
    );
  }
  /** Move events carry the new outer position in physical pixels. */
  onMoved(handler: (event: ShellEvent<PhysicalPosition>) => void): Promise<UnlistenFn> {
    return listen<PositionRecord>(
      WINDOW_MOVED_EVENT,
      (event) =>
        handler({ ...event, payload: new PhysicalPosition(event.payload.x, event.payload.y) }),
      { kind: 'Window', label: this.label },
    );
  }
}

export function getCurrentWindow(): AppWindow {
  return new AppWindow(requireInternals().metadata.currentWindow.label);
}
