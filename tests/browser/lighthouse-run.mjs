// Lighthouse (pinned in package-lock.json) on the system's Chromium, for
// the Lighthouse test and bench/web_run.sh: the mobile profile, which is
// Lighthouse's default (a phone's screen, a slow network and processor
// simulated).
import lighthouse from 'lighthouse';
import * as chromeLauncher from 'chrome-launcher';
import * as constants from 'lighthouse/core/config/constants.js';

// The phone Lighthouse's mobile profile emulates (its screen and browser),
// as puppeteer's page.emulate takes it: for figures that count what
// Lighthouse counts.
export const PHONE = {
  viewport: {
    width: constants.screenEmulationMetrics.mobile.width,
    height: constants.screenEmulationMetrics.mobile.height,
    deviceScaleFactor: constants.screenEmulationMetrics.mobile.deviceScaleFactor,
    isMobile: true,
    hasTouch: true,
  },
  userAgent: constants.userAgents.mobile,
};

// On top of chrome-launcher's own flags, which already keep the browser
// off the network in the background (no updates, sync or field trials):
// headless, and no sandbox or GPU, which this machine's Chromium runs
// without as root in a container.
const FLAGS = ['--headless=new', '--no-sandbox', '--disable-gpu'];

export function launchChrome() {
  return chromeLauncher.launch({ chromePath: process.env.CHROMIUM || '/usr/bin/chromium', chromeFlags: FLAGS });
}

// The report of one page, for the categories named (ids as Lighthouse
// names them: performance, accessibility, best-practices, seo).
export async function audit(chrome, url, categories) {
  const result = await lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error', onlyCategories: categories });
  if (result.lhr.runtimeError) throw new Error(`${url}: ${result.lhr.runtimeError.code} ${result.lhr.runtimeError.message}`);
  return result.lhr;
}

// A category's score out of 100.
export function score(report, category) {
  return Math.round(report.categories[category].score * 100);
}

// Each audit that costs the category points, named with what it found.
export function failing(report, category) {
  return report.categories[category].auditRefs
    .filter((ref) => ref.weight > 0)
    .map((ref) => report.audits[ref.id])
    .filter((found) => found.score !== null && found.score < 1)
    .map((found) => {
      const items = (found.details?.items || []).slice(0, 5).map((item) => JSON.stringify(
        item.node?.snippet || item.node?.selector || item.source?.url || item.url || item.description || item));
      return `${found.id} (${found.title})${found.displayValue ? ` ${found.displayValue}` : ''}`
        + `${found.explanation ? `: ${found.explanation}` : ''}`
        + `${items.length ? ` [${items.join(', ')}]` : ''}`;
    });
}
