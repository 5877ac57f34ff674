#!/usr/bin/env python3
"""Readies the built site for a web server, once its pages and worker are
written: every text file compressed ahead of time beside itself (NAME.gz,
NAME.br), and the configuration that scripts/serve-site.sh runs nginx from.

Usage: make_site_server.py SITE_DIR CONFIG_TEMPLATE

The template leaves what only the run knows as @LISTEN@, @ROOT@, @RUN_DIR@
and @USER@. What the build knows it writes out: the content type of every
kind of file the site holds (a file of a kind not in TYPES stops the build,
so that nothing is ever sent as an unknown type), each page's content
security policy read from the page's own <meta>, so that the header and
the meta cannot differ, and the build's version, which the pages ask for
files by (?v=...).
"""
import concurrent.futures
import html.parser
import os
import pathlib
import subprocess
import sys
import urllib.parse

# Content type, and whether the file is worth compressing: fonts and
# pictures are compressed formats already.
TYPES = {
    ".html": ("text/html", True),
    ".css": ("text/css", True),
    ".js": ("text/javascript", True),
    ".wasm": ("application/wasm", True),
    ".webmanifest": ("application/manifest+json", True),
    ".json": ("application/json", True),
    ".svg": ("image/svg+xml", True),
    ".txt": ("text/plain", True),
    ".bin": ("application/octet-stream", True),
    ".woff2": ("font/woff2", False),
    ".png": ("image/png", False),
}
COMPRESSED = (".gz", ".br")
# Text whose type gets "; charset=utf-8" from the server.
CHARSET_TYPES = sorted({kind for kind, _ in TYPES.values()
                        if kind.startswith("text/") or kind.endswith(("+json", "/json", "+xml"))} - {"text/html"})


class PageReader(html.parser.HTMLParser):
    """The policy a page declares and the versions it asks for files by."""

    def __init__(self):
        super().__init__()
        self.policies = []
        self.versions = set()

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "meta" and (attrs.get("http-equiv") or "").lower() == "content-security-policy":
            self.policies.append(attrs.get("content") or "")
        for name in ("src", "href"):
            query = urllib.parse.urlsplit(attrs.get(name) or "").query
            self.versions.update(urllib.parse.parse_qs(query).get("v", []))


def compress(path):
    """NAME.gz and NAME.br beside the file, each kept only where it is
    smaller, with the file's own time, so that Last-Modified is one for all
    three. gzip -9 and not zopfli: zopfli took 8 s more for 5 % less here,
    some 30 KB a visit over a classroom's network."""
    made = []
    for suffix, command in ((".gz", ["gzip", "-9", "-n", "-c"]), (".br", ["brotli", "-q", "11", "-c"])):
        packed = path.with_name(path.name + suffix)
        data = subprocess.run(command + [str(path)], check=True, stdout=subprocess.PIPE).stdout
        if len(data) < path.stat().st_size:
            packed.write_bytes(data)
            stat = path.stat()
            os.utime(packed, ns=(stat.st_atime_ns, stat.st_mtime_ns))
            made.append(packed)
    return made


def quoted(value):
    if any(character in value for character in '"\\$\n'):
        raise SystemExit(f"cannot put {value!r} into the server's configuration")
    return f'"{value}"'


def main():
    site, template = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    for stale in site.rglob("*"):
        if stale.suffix in COMPRESSED and stale.is_file():
            stale.unlink()
    files = sorted(path for path in site.rglob("*") if path.is_file())
    unknown = sorted({path.suffix for path in files} - TYPES.keys())
    if unknown:
        raise SystemExit(f"no content type for the site's {', '.join(unknown)} files: add them to TYPES in {sys.argv[0]}")
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        list(pool.map(compress, [path for path in files if TYPES[path.suffix][1]]))

    policies = {}
    versions = set()
    for page in sorted(site.glob("*.html")):
        reader = PageReader()
        reader.feed(page.read_text(encoding="utf-8"))
        if len(reader.policies) != 1:
            raise SystemExit(f"{page.name} declares {len(reader.policies)} content security policies, not one")
        policies["/" + page.name] = reader.policies[0]
        versions |= reader.versions
    if len(versions) != 1 or "/index.html" not in policies:
        raise SystemExit(f"the pages ask for files by {len(versions)} versions, not one, or there is no index.html")
    version = versions.pop()

    lines = [f"        {uri} {quoted(policy)};" for uri, policy in policies.items()]
    types = [f"        {kind} {suffix[1:]};" for suffix, (kind, _) in sorted(TYPES.items())]
    template.parent.mkdir(parents=True, exist_ok=True)
    template.write_text(CONFIG.format(
        policies="\n".join(lines), default_policy=quoted(policies["/index.html"]),
        types="\n".join(types), charset_types=" ".join(CHARSET_TYPES), version=quoted(version)), encoding="utf-8")


CONFIG = """\
# Written by scripts/make_site_server.py for one build of the site;
# scripts/serve-site.sh fills in the address, the folder and the run's own
# directory, and runs nginx from it in the foreground.
daemon off;
master_process on;
# Debian's module for sending the build's NAME.br copies
# (libnginx-mod-http-brotli-static); the system's own configuration, which
# loads it too, is not read.
load_module /usr/lib/nginx/modules/ngx_http_brotli_static_module.so;
worker_processes auto;
@USER@
pid @RUN_DIR@/nginx.pid;
error_log stderr warn;

events {{
    worker_connections 1024;
}}

http {{
    # Nothing of the system's nginx: its temporary paths are root's.
    client_body_temp_path @RUN_DIR@/client_body;
    proxy_temp_path @RUN_DIR@/proxy;
    fastcgi_temp_path @RUN_DIR@/fastcgi;
    uwsgi_temp_path @RUN_DIR@/uwsgi;
    scgi_temp_path @RUN_DIR@/scgi;

    access_log off;
    log_not_found off;
    server_tokens off;
    sendfile on;
    tcp_nopush on;

    types {{
{types}
    }}
    default_type application/octet-stream;
    charset utf-8;
    charset_types {charset_types};

    # The build wrote NAME.br and NAME.gz beside every text file: a browser
    # that takes brotli gets NAME.br, one that takes only gzip NAME.gz, any
    # other client the file itself, and caches keep them apart by Vary.
    # Nothing is compressed per request.
    gzip off;
    brotli_static on;
    gzip_static on;
    gzip_vary on;

    # Each page's policy is the one its own <meta> declares; every other
    # response carries the start page's, which is also what the service
    # worker, a script of the site's own, runs under.
    map $uri $site_policy {{
        default {default_policy};
{policies}
    }}

    # A file asked for by this build's version never changes under that
    # name. The pages and the worker are asked for by their plain names and
    # must be checked on every visit, or a new build would go unseen; so
    # are the other plain names (fonts, icons, manifest), which a new build
    # may change under the same name; and a file asked for by another
    # build's version, which is this build's file, not that one. The worker
    # keeps them all for repeat visits anyway.
    map $arg_v $site_cache_by_version {{
        {version} "public, max-age=31536000, immutable";
        default "no-cache";
    }}
    map $uri $site_cache {{
        ~\\.html$ "no-cache";
        /sw.js "no-cache";
        default $site_cache_by_version;
    }}
    # Not modified since a time at or after the file's own, as HTTP has it,
    # rather than only at exactly that time.
    if_modified_since before;

    server {{
@LISTEN@
        root "@ROOT@";
        index index.html;
        autoindex off;
        # Links are followed: with disable_symlinks on (or if_not_owner),
        # Debian's brotli module now and then looks for NAME.br as a folder
        # and the browser is sent the gzip copy, a third larger. The script
        # that runs the server gives the site's folder by its real path and
        # serves a site holding links from a copy without them.
        disable_symlinks off;

        # Every header is set here and no location sets its own: a location
        # with an add_header of its own would drop all of these.
        add_header Content-Security-Policy $site_policy always;
        add_header X-Content-Type-Options nosniff always;
        add_header Referrer-Policy no-referrer always;
        add_header Cross-Origin-Opener-Policy same-origin always;
        add_header Cache-Control $site_cache;

        location / {{
        }}
        # Dotfiles are never the site's.
        location ~ /\\. {{
            return 404;
        }}
    }}
}}
"""


if __name__ == "__main__":
    main()
