import { describe, expect, it } from 'vitest';
import { describeUpdateError } from './updateErrors';

const NO_FEED = 'No updates published yet.';
const NO_PERMISSION = 'Updates are disabled for this build.';
const NOT_CONFIGURED = 'Updates are not configured for this build.';
const UNREACHABLE = 'Could not reach the update server right now.';
const OTHER = 'Unable to check for updates right now.';

describe('describeUpdateError', () => {
  it.each([
    [new Error('HTTP 404 from feed'), NO_FEED],
    ['Object Not Found', NO_FEED],
    ['NOT_FOUND', NO_FEED],
    ['network error; status 404', NO_FEED],
    ['Command plugin:updater|check not allowed by ACL', NO_PERMISSION],
    ['missing capability', NO_PERMISSION],
    ['Access DENIED', NO_PERMISSION],
    [new Error('no updater endpoints'), NOT_CONFIGURED],
    ['invalid pubkey', NOT_CONFIGURED],
    ['  Updater NOT CONFIGURED  ', NOT_CONFIGURED],
    ['request timeout', UNREACHABLE],
    [new TypeError('Failed to fetch'), UNREACHABLE],
    [{ code: 'network' }, UNREACHABLE],
    [{ status: 404 }, NO_FEED],
    ['signature mismatch', OTHER],
    [null, OTHER],
    [undefined, OTHER],
    [42, OTHER],
  ])('%o gives the toast %s', (failure, toast) => {
    expect(describeUpdateError(failure).toast).toBe(toast);
  });

  it('pairs each toast with its status line', () => {
    expect(describeUpdateError('404')).toEqual({
      status: 'No update feed found yet. Updates have not been published for this build.',
      toast: NO_FEED,
    });
    expect(describeUpdateError('timeout').status).toBe(
      'Could not reach the update server. Check your connection and try again.',
    );
    expect(describeUpdateError('whatever').status).toBe(OTHER);
  });
});
