// Lighthouse's performance score of every page in the mobile profile (a
// phone on a slow network, simulated), as the site's own server sends it
// (scripts/serve-site.sh, nginx: brotli, caching headers), beside the floor
// of the same run: the same folder served by Python's http.server, as
// ./run.sh web served it before, files as they are; and Lighthouse's own
// count of the first visit's transfer ("total byte weight"), which the
// transfer section of bench/web_bench.mjs counts the same way. The median
// of ROUNDS (3) runs of each, the two servers taking turns. Prints rows of
// bench/web_run.sh's table.
//
// Usage: node bench/web_lighthouse.mjs SITE_DIR
import { spawn } from 'node:child_process';
import path from 'node:path';
import { audit, launchChrome, score } from '../tests/browser/lighthouse-run.mjs';
import { freePort, serveReal } from '../tests/browser/real-server.mjs';

const siteDir = path.resolve(process.argv[2] || 'build-web/site');
const pages = ['index', 'seg7demo', 'baudfind', 'radixconv', 'board51'];
const rounds = Number(process.env.ROUNDS || 3);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const server = await serveReal(siteDir);
const floorPort = await freePort();
const floor = spawn('python3', ['-m', 'http.server', String(floorPort), '--bind', '127.0.0.1', '--directory', siteDir],
  { stdio: 'ignore' });
const floorOrigin = `http://127.0.0.1:${floorPort}`;
for (let tries = 0; ; ++tries) {
  try {
    if ((await fetch(`${floorOrigin}/`)).ok) break;
  } catch (error) {
    if (tries > 200) throw error;
  }
  await new Promise((resolve) => setTimeout(resolve, 50));
}
const chrome = await launchChrome();
const rows = [];
try {
  for (const page of pages) {
    const measured = [];
    const floors = [];
    const bytes = [];
    const floorBytes = [];
    for (let round = 0; round < rounds; ++round) {
      const report = await audit(chrome, `${server.origin}/${page}.html`, ['performance']);
      measured.push(score(report, 'performance'));
      bytes.push(report.audits['total-byte-weight'].numericValue);
      const floorReport = await audit(chrome, `${floorOrigin}/${page}.html`, ['performance']);
      floors.push(score(floorReport, 'performance'));
      floorBytes.push(floorReport.audits['total-byte-weight'].numericValue);
    }
    const ours = median(measured);
    rows.push([`${page}: Lighthouse performance, mobile`, `${ours} (${Math.min(...measured)}-${Math.max(...measured)})`,
      `${median(floors)} (${Math.min(...floors)}-${Math.max(...floors)})`, '-', ours >= 100 ? 'met' : 'MISSED', '100']);
    const sent = median(bytes);
    rows.push([`${page}: first visit transfer, Lighthouse's own count`, `${(sent / 1024).toFixed(1)} KB`,
      `${(median(floorBytes) / 1024).toFixed(0)} KB from Python's server`, '-', sent <= 200 * 1024 ? 'met' : 'MISSED',
      '<= 200 KB']);
  }
} finally {
  chrome.kill();
  floor.kill();
  await server.stop();
}
for (const row of rows) console.log(`| ${row.join(' | ')} |`);
