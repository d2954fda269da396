import { afterEach, describe, expect, it, vi } from 'vitest';

const session = vi.hoisted(() => ({
  row: null as unknown,
  handler: null as null | ((c: unknown) => void),
}));

vi.mock('./supabaseClient', () => {
  const query = {
    select: () => query,
    eq: () => query,
    maybeSingle: async () => ({ data: session.row, error: null, status: 200 }),
  };
  const channel = {
    on: (_kind: string, _filter: unknown, handler: (change: unknown) => void) => {
      session.handler = handler;
      return channel;
    },
    subscribe: () => channel,
  };
  const client = {
    from: () => query,
    channel: () => channel,
    removeChannel: async () => {},
  };
  return { requireSupabaseSession: async () => ({ client, userId: 'u1' }) };
});

const { fetchRemoteScribble, subscribeToRemoteScribble } =
  await import('./supabaseScribbleAdapter');

afterEach(() => vi.restoreAllMocks());

describe('rows of the scribbles table', () => {
  it.each([
    {
      name: 'a readable row',
      row: { content: 'x', updated_at: '2026-03-04T14:00:00Z' },
      value: { content: 'x', updatedAt: '2026-03-04T14:00:00Z' },
      warned: false,
    },
    {
      name: 'content that is not text',
      row: { content: { pages: [] }, updated_at: '2026-03-04T14:00:00Z' },
      value: null,
      warned: true,
    },
    {
      name: 'a time that is no time',
      row: { content: 'x', updated_at: 'tomorrow' },
      value: null,
      warned: true,
    },
    {
      name: 'a time that is a number',
      row: { content: 'x', updated_at: 5 },
      value: null,
      warned: true,
    },
  ])('$name', async ({ row, value, warned }) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    session.row = row;
    expect(await fetchRemoteScribble()).toEqual(value);
    const seen: unknown[] = [];
    await subscribeToRemoteScribble((update) => seen.push(update));
    session.handler!({ eventType: 'UPDATE', new: row });
    expect(seen).toEqual(value ? [value] : []);
    expect(warn.mock.calls.length > 0).toBe(warned);
  });

  it('a missing content reads as empty and a missing time as now', async () => {
    session.row = { user_id: 'u1' };
    const value = await fetchRemoteScribble();
    expect(value?.content).toBe('');
    expect(Number.isNaN(Date.parse(value!.updatedAt))).toBe(false);
  });

  it('a deleted row reaches the callback as null', async () => {
    const seen: unknown[] = [];
    await subscribeToRemoteScribble((update) => seen.push(update));
    session.handler!({ eventType: 'DELETE', old: {} });
    expect(seen).toEqual([null]);
  });
});
