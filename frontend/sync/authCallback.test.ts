import { describe, expect, it } from 'vitest';
import {
  callbackParam,
  deepLinkUrlsOf,
  describeCallback,
  extractCallbackTokens,
  isAuthCallbackUrl,
  maskEmail,
  parseDeepLinkPayload,
  summarizeCallback,
} from './authCallback';

describe('isAuthCallbackUrl', () => {
  it.each([
    ['quorvel://auth/callback?code=1', true],
    ['quorvel://auth/callback/', true],
    ['quorvel://auth/other', false],
    ['quorvel://auth/callback/extra', false],
    ['quorvel://other/callback', false],
    ['http://127.0.0.1:5173/auth/callback', true],
    ['https://app.example/auth/callback/', true],
    ['https://app.example/auth/callbacks', false],
    ['https://app.example/', false],
  ])('%s -> %s', (text, expected) => {
    expect(isAuthCallbackUrl(new URL(text))).toBe(expected);
  });
});

describe('callback parameters', () => {
  it('reads the fragment before the query', () => {
    const url = new URL('quorvel://auth/callback?state=q&code=c#state=f');
    expect(callbackParam(url, 'state')).toBe('f');
    expect(callbackParam(url, 'code')).toBe('c');
    expect(callbackParam(url, 'type')).toBeNull();
  });

  it.each([
    ['#access_token=a&refresh_token=r', { accessToken: 'a', refreshToken: 'r' }],
    ['?access_token=a#refresh_token=r', { accessToken: 'a', refreshToken: 'r' }],
    ['#access_token=a', null],
  ])('tokens of %s', (suffix, expected) => {
    expect(extractCallbackTokens(new URL(`quorvel://auth/callback${suffix}`))).toEqual(expected);
  });

  it('describes what a callback carries without its values', () => {
    const url = new URL('quorvel://auth/callback?token=secret&type=signup');
    const line = describeCallback(summarizeCallback(url));
    expect(line).toBe(
      'auth callback received (scheme=quorvel host=auth code=false access=false refresh=false token_hash=true type=true)',
    );
    expect(line).not.toContain('secret');
  });
});

describe('deep-link payloads', () => {
  it.each<[string, unknown, string[]]>([
    ['one address', 'quorvel://auth/callback?code=1', ['quorvel://auth/callback?code=1']],
    ['the JSON text of a list', '["quorvel://a","quorvel://b"]', ['quorvel://a', 'quorvel://b']],
    [
      'an object with urls',
      { urls: ['quorvel://a', { href: 'quorvel://b' }] },
      ['quorvel://a', 'quorvel://b'],
    ],
    ['an object with url', { url: 'quorvel://a' }, ['quorvel://a']],
    ['a URL object', [new URL('quorvel://auth/callback')], ['quorvel://auth/callback']],
    ['nothing usable', [42, { other: 1 }], []],
  ])('%s', (_name, payload, expected) => {
    expect(deepLinkUrlsOf(parseDeepLinkPayload(payload))).toEqual(expected);
  });
});

describe('maskEmail', () => {
  it.each([
    ['ana@example.com', 'a***@example.com'],
    ['  bo@x.org ', 'b***@x.org'],
    ['no-at-sign', '***'],
    ['', ''],
  ])('%s -> %s', (email, masked) => {
    expect(maskEmail(email)).toBe(masked);
  });
});
