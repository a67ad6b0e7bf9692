#!/usr/bin/env python3
"""tarvocgi behind a real web server: lighttpd with mod_cgi on 127.0.0.1.

usage: cgi_server_test.py TARVOCGI

The document root (a temporary folder) holds the programs of tests/hosts/cgi
and a symlink tarvocgi to the host, assigned as a CGI program, so a request
for /tarvocgi/<program>.prg sets PATH_INFO and PATH_TRANSLATED. The host is
also run directly for the cases that need no server.
"""
import http.client
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BLOCK = b'Content-type: text/html; charset=utf-8\n\n'
failures = []


def check(name, ok, detail=''):
    print(('ok   ' if ok else 'FAIL ') + name + ('' if ok else ': ' + detail))
    if not ok:
        failures.append(name)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def direct_cases(host, root):
    env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin')}
    run = subprocess.run([host], env=env, capture_output=True, timeout=60)
    check('no PATH_TRANSLATED: header block only, exit 0',
          run.stdout == DEFAULT_BLOCK and run.returncode == 0, repr((run.stdout, run.returncode)))
    env['PATH_TRANSLATED'] = os.path.join(root, 'nosuch.prg')
    run = subprocess.run([host], env=env, capture_output=True, timeout=60)
    check('missing program: header block, message on stderr, exit 1',
          run.stdout == DEFAULT_BLOCK and b'does not exist' in run.stderr and run.returncode == 1,
          repr((run.stdout, run.stderr, run.returncode)))


def start_server(folder, root, port):
    config = os.path.join(folder, 'lighttpd.conf')
    with open(config, 'w') as f:
        f.write('server.document-root = "%s"\n' % root)
        f.write('server.bind = "127.0.0.1"\nserver.port = %d\n' % port)
        f.write('server.modules = ( "mod_cgi" )\n')
        f.write('server.errorlog = "%s"\n' % os.path.join(folder, 'error.log'))
        f.write('cgi.assign = ( "/tarvocgi" => "" )\n')
    server = subprocess.Popen(['lighttpd', '-D', '-f', config],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    deadline = time.time() + 20
    while time.time() < deadline:
        if server.poll() is not None:
            break
        try:
            socket.create_connection(('127.0.0.1', port), timeout=0.5).close()
            return server
        except OSError:
            time.sleep(0.1)
    return server


def request(port, method, path, body=None):
    conn = http.client.HTTPConnection('127.0.0.1', port, timeout=60)
    headers = {'Content-Type': 'text/plain; charset=utf-8'} if body is not None else {}
    conn.request(method, path, body=body, headers=headers)
    response = conn.getresponse()
    data = response.read()
    conn.close()
    return response, data


def server_cases(port):
    r, body = request(port, 'GET', '/tarvocgi/hello.prg')
    check('GET hello.prg: 200, default content type, body',
          r.status == 200 and r.getheader('Content-Type') == 'text/html; charset=utf-8'
          and body == b'Hello', repr((r.status, r.getheaders(), body)))
    r, body = request(port, 'GET', '/tarvocgi/header.prg')
    check("a program's header arrives as an HTTP header",
          r.status == 200 and r.getheader('X-Test') == 'yes' and body == b'with header',
          repr((r.status, r.getheaders(), body)))
    text = 'Grüße, €uro – ünïcödé'.encode('utf-8')
    r, body = request(port, 'POST', '/tarvocgi/echo.prg', text)
    check('POST body comes back byte for byte', r.status == 200 and body == text,
          repr((r.status, body)))
    r, body = request(port, 'POST', '/tarvocgi/inject.prg', b'a\r\nX-Injected: 1')
    check('a header line with CR LF is refused with error 11',
          r.status == 200 and body.split() == [b'refused', b'11']
          and r.getheader('X-Injected') is None and r.getheader('X-Echo') is None,
          repr((r.status, r.getheaders(), body)))


def main():
    host = os.path.realpath(sys.argv[1])
    if shutil.which('lighttpd') is None:
        print('lighttpd is missing: install the Debian package "lighttpd" (scripts/setup does)')
        return 1
    folder = tempfile.mkdtemp(prefix='tarvocgi-')
    root = os.path.join(folder, 'root')
    shutil.copytree(os.path.join(HERE, 'cgi'), root)
    os.symlink(host, os.path.join(root, 'tarvocgi'))
    direct_cases(host, root)
    port = free_port()
    server = start_server(folder, root, port)
    try:
        if server.poll() is not None:
            check('lighttpd starts', False, server.stdout.read().decode(errors='replace'))
        else:
            server_cases(port)
    finally:
        if server.poll() is None:
            server.terminate()
            server.wait(timeout=10)
        log = os.path.join(folder, 'error.log')
        if failures and os.path.exists(log):
            print('--- lighttpd error log ---')
            print(open(log, errors='replace').read())
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
