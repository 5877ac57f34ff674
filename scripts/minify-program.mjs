// Usage: node minify-program.mjs ESBUILD_MODULE_DIR IN.js OUT.js
// A program's script for the site, minified by the pinned esbuild (the code
// editor's): the script Emscripten writes keeps its names at the page's top
// level, where no minifier may shorten them, so it is first closed in a
// function of its own. The page's Module (site.js sets window.Module before
// the script comes) is handed in and filled as before. The program finds
// the page's place.js (tkPlace) and the code editor through the globals
// those set, and the page's C++ finds tkDom on the global object, where
// dom.js puts it. Not strict mode: the script is not written for it.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const [moduleDir, input, output] = process.argv.slice(2);
if (!output) {
  console.error('usage: minify-program.mjs ESBUILD_MODULE_DIR IN.js OUT.js');
  process.exit(2);
}
const esbuild = createRequire(path.join(path.resolve(moduleDir), 'x.js'))('esbuild');
const source = fs.readFileSync(input, 'utf8');
const { code, warnings } = esbuild.transformSync(`(function (Module) {\n${source}\n})(window.Module);\n`, {
  minify: true, target: 'es2020', loader: 'js', legalComments: 'none',
});
for (const warning of warnings) console.error(`${input}: ${warning.text}`);
fs.writeFileSync(output, code);
