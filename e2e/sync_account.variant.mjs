// @ts-check
// Signing up in the real window of the test variant (the app built against the hosted-backend
// stand-in), with the desktop's keyring unlocked: the confirmation link reaches the running app
// through a later start, the window is signed in, the sign-in file and the diagnostic log keep
// no secret, and a restart stays signed in.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { startStandIn } from '../tests/support/standIn.mjs';
import {
  APP_BINARY,
  answerFirstRun,
  makeHome,
  startApp,
  startKeyring,
  waitForShell,
} from './harness.mjs';

const EMAIL = 'new.user@example.com';
const PASSWORD = 'correct horse battery';
const SIGNED_IN = By.css('button.titlebar__auth.titlebar__auth--ok');

let standIn;

before(async () => {
  const port = Number(process.env.QUORVEL_STAND_IN_PORT);
  assert.ok(port > 0, 'QUORVEL_STAND_IN_PORT names the port the test variant was built for');
  standIn = await startStandIn({ port });
});

after(async () => {
  await standIn?.close();
});

/** Runs the app binary once more with the home's environment, as a link handler would. */
function startWithLink(home, link) {
  return new Promise((resolve) => {
    execFile(
      APP_BINARY,
      [link],
      { env: { ...process.env, ...home.env, QUORVEL_DISABLE_UPDATER: '1' }, timeout: 30000 },
      (error, stdout, stderr) =>
        resolve({ code: error ? (error.code ?? error.signal) : 0, output: stdout + stderr }),
    );
  });
}

async function signUpThroughThePanel(driver) {
  const account = await driver.wait(
    until.elementLocated(By.css('button.titlebar__auth[aria-label="Sign in to enable sync"]')),
    20000,
  );
  await account.click();
  const panel = await driver.wait(until.elementLocated(By.css('.login-panel')), 5000);
  await panel.findElement(By.xpath('.//button[contains(., "Need an account")]')).click();
  await panel.findElement(By.css('input[type="email"]')).sendKeys(EMAIL);
  const secrets = await panel.findElements(By.css('.login-panel__secret input'));
  assert.equal(secrets.length, 2, 'sign-up asks for the password twice');
  for (const field of secrets) await field.sendKeys(PASSWORD);
  await panel.findElement(By.css('button.login-panel__submit')).click();
  const notice = await driver.wait(until.elementLocated(By.css('.login-panel__success')), 10000);
  assert.match(await notice.getText(), /confirm your email/);
}

function filesUnder(dir) {
  if (!existsSync(dir)) return [];
  return readdirSync(dir, { recursive: true })
    .map((name) => join(dir, name))
    .filter((path) => statSync(path).isFile());
}

test('a new user signs up, confirms through the link and stays signed in', async () => {
  const home = makeHome();
  const keyring = await startKeyring(home);
  let app = null;
  try {
    app = await startApp(home);
    const { driver } = app;
    await waitForShell(driver);
    await answerFirstRun(driver);
    await signUpThroughThePanel(driver);

    // The mail client follows the link; the service redirects to the app's own scheme.
    const location = await standIn.hooks.followConfirmation(EMAIL);
    assert.match(location, /^quorvel:\/\/auth\/callback\?/);
    const handed = await startWithLink(home, location);
    assert.equal(handed.code, 0, handed.output);
    await driver.wait(until.elementLocated(SIGNED_IN), 20000, 'the window never signed in');
    assert.deepEqual(
      standIn.hooks.users().map(({ email, confirmed }) => ({ email, confirmed })),
      [{ email: EMAIL, confirmed: true }],
    );

    // The account menu names the user.
    await driver.findElement(SIGNED_IN).click();
    const menu = await driver.wait(until.elementLocated(By.css('.account-menu')), 5000);
    assert.equal(await menu.findElement(By.css('.account-menu__email')).getText(), EMAIL);
    await app.stop();
    app = null;

    const tokens = standIn.hooks.issuedTokens(EMAIL);
    assert.ok(tokens.length >= 2, 'the service handed out a session');
    const authFile = join(home.dataDir, 'auth.json');
    assert.ok(existsSync(authFile), 'the session was kept');
    const stored = JSON.parse(readFileSync(authFile, 'utf8'));
    assert.ok(Object.keys(stored).length > 0);
    for (const [key, value] of Object.entries(stored)) {
      assert.match(String(value), /^quorvel-protected:1:/, `${key} is kept sealed`);
    }
    for (const file of filesUnder(home.dataDir)) {
      const text = readFileSync(file, 'latin1');
      for (const token of tokens) assert.ok(!text.includes(token), `${file} holds a token`);
    }
    const log = readFileSync(join(home.dataDir, 'events.log'), 'utf8');
    assert.match(log, /\[auth\] /, 'the sign-in steps are logged');
    assert.ok(!log.toLowerCase().includes(EMAIL), 'events.log holds the e-mail address');

    // A restart reads the sealed session back.
    app = await startApp(home);
    await waitForShell(app.driver);
    await answerFirstRun(app.driver);
    await app.driver.wait(until.elementLocated(SIGNED_IN), 20000, 'the restart is signed out');
  } finally {
    await app?.stop();
    keyring.kill('SIGTERM');
    home.remove();
  }
});
