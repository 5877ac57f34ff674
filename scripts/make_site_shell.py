#!/usr/bin/env python3
"""Writes the site's pages and its service worker once every other file of
the site is in place.

Usage: make_site_shell.py SITE_DIR TEMPLATE_DIR EARLY_DIR PROGRAM...

Each program's page carries the program's window as it stands at the start
(EARLY_DIR/PROGRAM.json, from early-window.mjs): its markup, and its style
sheet inline, allowed by its hash in the page's policy.

Every file of the site is hashed (SHA-256). The pages ask for the build's
script, style sheet and WebAssembly by a version named from the hashes of
those files (?v=...), and the service worker lists every file of the site
with its hash and keeps them in a cache named from all the hashes, so a file
added to the site is listed without anyone writing it down. Running it again
on the same folder gives the same output.
"""
import base64
import hashlib
import json
import pathlib
import sys

WORKER = "sw.js"
COMPRESSED = (".gz", ".br")


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def digest_of(hashes):
    joined = "".join(f"{name}\0{hashes[name]}\n" for name in sorted(hashes))
    return hashlib.sha256(joined.encode()).hexdigest()


def fill(template, values):
    text = template.read_text(encoding="utf-8")
    for key, value in values.items():
        text = text.replace(f"@{key}@", value)
    return text


def main():
    site, templates, early = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    programs = sys.argv[4:]
    pages = ["index.html"] + [f"{program}.html" for program in programs]
    # NAME.gz and NAME.br are NAME compressed for the web server
    # (make_site_server.py): the browser gets NAME either way, and keeps it.
    files = sorted(str(path.relative_to(site)) for path in site.rglob("*")
                   if path.is_file() and path.name != WORKER and str(path.relative_to(site)) not in pages
                   and path.suffix not in COMPRESSED)
    version = digest_of({name: sha256(site / name) for name in files})[:16]
    query = f"?v={version}"

    def head(icon):
        return "\n".join([
            '<link rel="manifest" href="manifest.webmanifest">',
            f'<link rel="icon" type="image/png" sizes="48x48" href="{icon}">',
            '<link rel="apple-touch-icon" href="apple-touch-icon.png">',
        ])

    # What each page is for, as a search engine or a shared link shows it.
    descriptions = json.loads((templates / "descriptions.json").read_text(encoding="utf-8"))
    site_script = f'<script src="site.js{query}"></script>'
    (site / "index.html").write_text(fill(templates / "index.html.in", {
        "VERSION": query, "DESCRIPTION": descriptions["index"], "HEAD": head("icon-48.png"),
        "SCRIPTS": site_script}), encoding="utf-8")
    for program in programs:
        window = json.loads((early / f"{program}.json").read_text(encoding="utf-8"))
        style = window["style"]
        style_hash = base64.b64encode(hashlib.sha256(style.encode()).digest()).decode()
        (site / f"{program}.html").write_text(fill(templates / "program.html.in", {
            "TITLE": program, "VERSION": query, "DESCRIPTION": descriptions[program],
            "HEAD": head(f"{program}-icon.png") + f"\n<style>{style}</style>",
            "STYLE_HASH": f" 'sha256-{style_hash}'", "WINDOW": window["markup"],
            # The page's script places the window (place.js) and fetches
            # the program's once the window is painted (site.js).
            "SCRIPTS": f'<script src="place.js{query}"></script>\n'
                       f'<script src="site.js{query}" data-program="{program}"></script>'}), encoding="utf-8")

    hashes = {name: sha256(site / name) for name in files + pages}
    (site / WORKER).write_text(fill(templates / f"{WORKER}.in", {
        "FILES": json.dumps(hashes, indent=2, sort_keys=True),
        "ASSETS": version,
        "BUILD": digest_of(hashes)[:16]}), encoding="utf-8")


if __name__ == "__main__":
    main()
