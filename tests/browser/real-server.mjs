// The site served as ./run.sh web serves it: scripts/serve-site.sh, which
// runs nginx in the foreground from the configuration the site's build
// wrote beside the site, on a free port.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import net from 'node:net';
import { fileURLToPath } from 'node:url';

const SCRIPT = fileURLToPath(new URL('../../scripts/serve-site.sh', import.meta.url));

export async function freePort(host = '127.0.0.1') {
  const probe = net.createServer();
  probe.listen(0, host);
  await once(probe, 'listening');
  const { port } = probe.address();
  probe.close();
  await once(probe, 'close');
  return port;
}

// Whether something listens on the port: a server that stopped must free it.
export async function portIsFree(port, host = '127.0.0.1') {
  const probe = net.createServer();
  try {
    probe.listen(port, host);
    await once(probe, 'listening');
    return true;
  } catch {
    return false;
  } finally {
    probe.close();
  }
}

// Starts the script and waits until the site answers. stop() sends SIGINT,
// as Ctrl+C does, and waits for the script to end.
export async function serveReal(siteDir, { lan = false } = {}) {
  const port = await freePort(lan ? '0.0.0.0' : '127.0.0.1');
  const child = spawn(SCRIPT, lan ? ['--lan', siteDir] : [siteDir], {
    env: { ...process.env, PORT: String(port) }, stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  const exited = once(child, 'exit');
  const origin = `http://127.0.0.1:${port}`;
  for (const deadline = Date.now() + 20000; ;) {
    if (child.exitCode !== null) throw new Error(`serve-site.sh ended at once:\n${output}`);
    try {
      const response = await fetch(`${origin}/`);
      await response.arrayBuffer();
      if (response.ok) break;
    } catch {
      // Not listening yet.
    }
    if (Date.now() > deadline) {
      child.kill('SIGINT');
      throw new Error(`the site did not answer on ${origin}:\n${output}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return {
    origin,
    port,
    child,
    output: () => output,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGINT');
      return exited;
    },
  };
}
