// Guest module for the page's own window, through the shell's window plug-in.
import { invoke } from './core';
import { listen, type ShellEvent, type UnlistenFn } from './event';
import { requireInternals } from './internals';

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
export interface SizeValue {
  type: 'Logical' | 'Physical';
  width: number;
  height: number;
}
export interface PositionValue {
  type: 'Logical' | 'Physical';
  x: number;
  y: number;
}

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

  private call<T>(command: string, extra: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`plugin:window|${command}`, { label: this.label, ...extra });
  }

  async innerSize(): Promise<PhysicalSize> {
    const size = await this.call<SizeRecord>('inner_size');
    return new PhysicalSize(size.width, size.height);
  }
  async outerSize(): Promise<PhysicalSize> {
    const size = await this.call<SizeRecord>('outer_size');
    return new PhysicalSize(size.width, size.height);
  }
  async outerPosition(): Promise<PhysicalPosition> {
    const position = await this.call<PositionRecord>('outer_position');
    return new PhysicalPosition(position.x, position.y);
  }
  scaleFactor(): Promise<number> {
    return this.call<number>('scale_factor');
  }
  isMaximized(): Promise<boolean> {
    return this.call<boolean>('is_maximized');
  }
  maximize(): Promise<void> {
    return this.call('maximize');
  }
  unmaximize(): Promise<void> {
    return this.call('unmaximize');
  }
  setSize(size: SizeValue): Promise<void> {
    return this.call('set_size', {
      value: { type: size.type, width: size.width, height: size.height },
    });
  }
  setPosition(position: PositionValue): Promise<void> {
    return this.call('set_position', {
      value: { type: position.type, x: position.x, y: position.y },
    });
  }
  show(): Promise<void> {
    return this.call('show');
  }
  unminimize(): Promise<void> {
    return this.call('unminimize');
  }
  setFocus(): Promise<void> {
    return this.call('set_focus');
  }
  startDragging(): Promise<void> {
    return this.call('start_dragging');
  }
  /** The title bar's double click; the plain toggle command is not granted to the page. */
  internalToggleMaximize(): Promise<void> {
    return this.call('internal_toggle_maximize');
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
