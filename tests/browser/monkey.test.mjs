// A short seeded monkey run of each program on each engine: a few hundred
// random clicks, keys, pastes and drags per page, the program's rules
// checked after each (monkey.mjs). MONKEY_SEED and MONKEY_EVENTS set the
// seed and the count; scripts/browser-monkey.sh runs thousands.
//
// SITE_DIR names the built site; BAUD_LISTING, where set, names the desktop
// build's tool that prints baudfind's listing, which every undoubled
// listing must then equal.
import { after, before, describe, test } from 'node:test';
import path from 'node:path';
import { ENGINES, serveSite, stopServing } from './harness.mjs';
import { PROGRAMS, launch, runPage } from './monkey.mjs';

const siteDir = path.resolve(process.env.SITE_DIR || 'site');
const seed = Number(process.env.MONKEY_SEED || 1) >>> 0;
const events = Number(process.env.MONKEY_EVENTS || 300);

let site;

before(async () => {
  site = await serveSite(siteDir);
});

after(async () => {
  if (site) await stopServing(site.server);
});

for (const engine of ENGINES) {
  describe(`monkey on ${engine}`, () => {
    let browser;
    before(async () => {
      browser = await launch(engine, site.origin);
    });
    after(async () => {
      await browser?.close();
    });

    for (const program of PROGRAMS) {
      test(`${program}: ${events} random events from seed ${seed}`, async (t) => {
        await runPage({
          browser, engine, origin: site.origin, program, seed, count: events,
          desktopListingTool: process.env.BAUD_LISTING || null,
          log: (text) => { for (const line of text.split('\n')) t.diagnostic(line); },
        });
      });
    }
  });
}
