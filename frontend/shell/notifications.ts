// In-app notices: a list that other modules push to and subscribers draw.
import { writable } from 'svelte/store';

export const NOTICE_LIFETIME_MS = 12_000;

export interface InAppNotice {
  id: string;
  title: string;
  body: string;
  receivedAt: string;
}

export const notificationList = writable<InAppNotice[]>([]);
const removalTimers = new Map<string, ReturnType<typeof setTimeout>>();

function makeNoticeId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') {
    return crypto.randomUUID();
  }
  const random = Math.floor(Math.random() * 0xffffffff).toString(16);
  return `${Date.now().toString(36)}-${random}`;
}

export function pushNotification(notice: {
  title: string;
  body: string;
  persist?: boolean;
}): string {
  const id = makeNoticeId();
  const entry: InAppNotice = {
    id,
    title: notice.title,
    body: notice.body,
    receivedAt: new Date().toISOString(),
  };
  notificationList.update((list) => [...list, entry]);
  if (notice.persist !== true) {
    removalTimers.set(
      id,
      setTimeout(() => dismissNotification(id), NOTICE_LIFETIME_MS),
    );
  }
  return id;
}

export function dismissNotification(id: string): void {
  const timer = removalTimers.get(id);
  if (timer !== undefined) {
    clearTimeout(timer);
    removalTimers.delete(id);
  }
  notificationList.update((list) => list.filter((item) => item.id !== id));
}
