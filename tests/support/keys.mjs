// @ts-check
// The stand-in's fixed signing secret, public client key and service key. Test-only: the test variant of the
// page is built with this key, and nothing that ships carries either.
import { signJwt } from './jwt.mjs';

export const STAND_IN_SECRET = 'quorvel-stand-in-signing-secret-for-tests-only';
export const ANON_CLAIMS = {
  iss: 'quorvel-stand-in',
  role: 'anon',
  iat: 1767225600,
  exp: 4102444800,
};
export const STAND_IN_ANON_KEY = signJwt(ANON_CLAIMS, STAND_IN_SECRET);
/** The key the platform hands its functions; it passes row security. */
export const STAND_IN_SERVICE_KEY = signJwt(
  { ...ANON_CLAIMS, role: 'service_role' },
  STAND_IN_SECRET,
);

// `node tests/support/keys.mjs` prints the key for the build.
if (import.meta.url === `file://${process.argv[1]}`) process.stdout.write(STAND_IN_ANON_KEY);
