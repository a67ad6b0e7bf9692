#!/usr/bin/env python3
"""tarvocgi behind a real web server: lighttpd with mod_cgi on 127.0.0.1.

usage: cgi_server_test.py TARVOCGI

The document root (a temporary folder) holds the programs of tests/cgi/cgi
and a symlink tarvocgi to the host, assigned as a CGI program, so a request
for /tarvocgi/<program>.prg sets PATH_INFO and PATH_TRANSLATED; the host is
also assigned to the suffix .prg, so a request for /<program>.prg names the
program in SCRIPT_FILENAME. The folder admin/ is denied by the server. The
host is also run directly for the cases that need no server.

A second lighttpd runs the configuration docs/cgi.md shows, taken from that
file with only its document root, port and host path replaced, and is asked
for program files in every letter case of their extension: each runs, and
no program's source is ever sent, nor that of a copy under any name that
holds ".prg", in any letter case and %-escaped. It also serves the complete
page of docs/cgi.md, taken from there with the program that makes its
table: the form, bookings, refusals, eight requests for one seat at once,
and requests that wait for a seat another process holds locked.
"""
import http.client
import itertools
import os
import re
import resource
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
DOC = os.path.join(HERE, '..', '..', 'docs', 'cgi.md')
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


def run_direct(host, env, body=b''):
    """Output, error output, exit code and processor seconds of one run."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    run = subprocess.run([host], env=env, input=body, capture_output=True, timeout=60)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return run.stdout, run.stderr, run.returncode, cpu


def direct_cases(host, root):
    env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin')}
    # A request that names no program ran nothing: 404, exit 1; also with
    # no environment at all (env -i).
    for what, bare in (('PATH only', env), ('empty environment', {})):
        out, err, code, _ = run_direct(host, bare)
        check('no program named (%s): 404, exit 1' % what,
              out == b'Content-type: text/plain; charset=utf-8\nStatus: 404 Not Found\n\nNot Found\n'
              and b'No program named' in err and code == 1, repr((out, err, code)))
    missing = os.path.join(root, 'nosuch.prg')
    out, err, code, _ = run_direct(host, dict(env, PATH_TRANSLATED=missing))
    check('missing program: 404 without the path, the path on stderr, exit 1',
          out.startswith(b'Content-type: text/plain; charset=utf-8\nStatus: 404 Not Found\n\n')
          and b'nosuch' not in out and missing.encode() in err and code == 1,
          repr((out, err, code)))
    # Standard input beyond CONTENT_LENGTH is not the request's: it is not read.
    out, err, code, _ = run_direct(host, dict(env, PATH_TRANSLATED=os.path.join(root, 'echo.prg'),
                                              CONTENT_LENGTH='5'), b'abcdefgh')
    check('the body ends after CONTENT_LENGTH bytes', out == DEFAULT_BLOCK + b'abcde',
          repr((out, err)))
    # The locale the server passes chooses the default character set.
    for lang, want in (('C.UTF-8', b'65001'), ('en_US.utf8', b'65001'), ('C', b'1252')):
        out, err, code, _ = run_direct(host, dict(env, LANG=lang,
                                                  PATH_TRANSLATED=os.path.join(root, 'codepage.prg')))
        check('LANG=%s: CPCURRENT() is %s' % (lang, want.decode()),
              out == DEFAULT_BLOCK + want and code == 0, repr((out, err)))
    # 5 MB of body in large reads: well under a second of processor time (a
    # read per byte takes about ten).
    body = (b'0123456789abcdef' * 65536 * 5)[:5 * 1024 * 1024]
    out, err, code, cpu = run_direct(host, dict(env, PATH_TRANSLATED=os.path.join(root, 'echo.prg'),
                                                CONTENT_LENGTH=str(len(body))), body)
    check('a 5 MB body is read whole in under 2 s of processor time',
          out == DEFAULT_BLOCK + body and cpu < 2.0, 'cpu %.2f s, %d bytes out' % (cpu, len(out)))


def output_cases(host, root):
    env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin')}
    # A large answer goes out while the page runs: the page prints 2 MB and
    # then waits for its request body, which is sent only once most of the
    # answer has arrived.
    page = subprocess.Popen([host], env=dict(env, PATH_TRANSLATED=os.path.join(root, 'stream.prg')),
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        got, deadline = b'', time.time() + 30
        while len(got) < 1900 * 1000 and time.time() < deadline:
            ready, _, _ = select.select([page.stdout], [], [], deadline - time.time())
            chunk = os.read(page.stdout.fileno(), 65536) if ready else b''
            if not chunk:
                break
            got += chunk
        streamed = len(got) >= 1900 * 1000 and page.poll() is None
        page.stdin.write(b'end')
        page.stdin.close()
        got += page.stdout.read()
        page.wait(timeout=30)
    finally:
        page.kill()
    check('a 2 MB answer reaches the server before the page ends, whole',
          streamed and got == DEFAULT_BLOCK + (b'x' * 998 + b'\n') * 2000 + b'end',
          '%d bytes' % len(got))
    # The header block and a page of 50 rows: one write.
    if shutil.which('strace') is None:
        print('skip: strace is missing, writes of a page not counted')
        return
    with tempfile.TemporaryDirectory() as folder:
        trace = os.path.join(folder, 'trace')
        run = subprocess.run(['strace', '-f', '-e', 'trace=write', '-o', trace, host],
                             env=dict(env, PATH_TRANSLATED=os.path.join(root, 'rows.prg')),
                             capture_output=True, timeout=60)
        with open(trace) as f:
            writes = [line for line in f if re.search(r'\bwrite\(1,', line)]
    check('a page of 50 rows goes out in one write', run.returncode == 0 and len(writes) == 1
          and run.stdout.count(b'<tr>') == 50, '%d writes' % len(writes))


def test_config(folder, root, port, host):
    config = os.path.join(folder, 'lighttpd.conf')
    with open(config, 'w') as f:
        f.write('server.document-root = "%s"\n' % root)
        f.write('server.bind = "127.0.0.1"\nserver.port = %d\n' % port)
        f.write('server.modules = ( "mod_access", "mod_cgi" )\n')
        f.write('server.errorlog = "%s"\n' % os.path.join(folder, 'error.log'))
        f.write('cgi.assign = ( "/tarvocgi" => "", ".prg" => "%s" )\n' % host)
        f.write('$HTTP["url"] =~ "^(/tarvocgi)?/admin/" { url.access-deny = ( "" ) }\n')
    return config


def replace_value(text, pattern, value):
    """text with the one match of pattern's group 1 replaced by value."""
    found = list(re.finditer(pattern, text, re.M))
    if len(found) != 1:
        raise ValueError('docs/cgi.md: %r matches %d times' % (pattern, len(found)))
    return text[:found[0].start(1)] + value + text[found[0].end(1):]


def documented_config(folder, root, port, host):
    """The lighttpd block of docs/cgi.md with its root, port and host path
    replaced, written as a configuration file."""
    with open(DOC) as f:
        blocks = re.findall(r'^```lighttpd\n(.*?)^```', f.read(), re.S | re.M)
    if len(blocks) != 1:
        raise ValueError('docs/cgi.md holds %d lighttpd blocks' % len(blocks))
    text = replace_value(blocks[0], r'^server\.document-root = "([^"]*)"', root)
    text = replace_value(text, r'^server\.port = (\d+)', str(port))
    text = replace_value(text, r'^var\.tarvocgi = "([^"]*)"', host)
    config = os.path.join(folder, 'documented.conf')
    with open(config, 'w') as f:
        f.write(text)
    return config


def documented_page():
    """The complete page of docs/cgi.md: the program that makes its table,
    the output that program shows, and the page itself."""
    with open(DOC) as f:
        blocks = re.findall(r'^```([\w-]*)\n(.*?)^```', f.read(), re.S | re.M)
    pages = [i for i, (kind, _) in enumerate(blocks) if kind == 'cgi-page']
    if len(pages) != 1:
        raise ValueError('docs/cgi.md holds %d cgi-page blocks' % len(pages))
    at = pages[0]
    if at < 2 or [kind for kind, _ in blocks[at - 2:at]] != ['prg', 'output']:
        raise ValueError('docs/cgi.md: the page is not preceded by its table\'s program')
    return blocks[at - 2][1], blocks[at - 1][1], blocks[at][1]


def install_page(host, folder, root):
    """Makes the page's table in the folder data beside the document root
    with the documented program, run by the host, and puts the page in the
    document root."""
    setup, shown, page = documented_page()
    data = os.path.join(folder, 'data')
    os.mkdir(data)
    with open(os.path.join(folder, 'make_seats.prg'), 'w') as f:
        f.write(setup)
    run = subprocess.run([host], cwd=data, capture_output=True, timeout=60,
                         env={'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'LANG': 'C',
                              'PATH_TRANSLATED': os.path.join(folder, 'make_seats.prg')})
    check("the page's table is made as the documents show",
          run.returncode == 0 and run.stdout == DEFAULT_BLOCK + shown.encode(),
          repr((run.stdout, run.stderr)))
    with open(os.path.join(root, 'seats.prg'), 'w') as f:
        f.write(page)


def post_form(port, form):
    return request(port, 'POST', '/seats.prg', form, 'application/x-www-form-urlencoded')


# Holds the lock of seat B3 until the file "go" appears, then books the
# seat and lets it go: requests that waited for the lock must find it taken.
HOLD_SEAT = '''USE seats SHARED
SET ORDER TO TAG seat
SEEK "B3"
LOCK()
* Sent at once: the host holds printed text until the page ends, and
* ob_end_flush() sends it.
ob_start()
?? "locked"
ob_end_flush()
DO WHILE NOT FILE("go")
   SLEEP(20)
ENDDO
REPLACE guest WITH "held"
UNLOCK
'''


def wait_for_output(stream, text, seconds):
    """Reads stream until text has come; False when it has not in time."""
    got = b''
    deadline = time.time() + seconds
    while text not in got and time.time() < deadline:
        ready, _, _ = select.select([stream], [], [], deadline - time.time())
        chunk = os.read(stream.fileno(), 4096) if ready else b''
        if ready and not chunk:
            break
        got += chunk
    return text in got


def post_at_once(port, count, form):
    """Starts count requests that send form (with their number in it) at
    the same moment; returns their threads and the map their statuses go to."""
    start = threading.Barrier(count)
    answers = {}

    def post(n):
        start.wait(timeout=30)
        answers[n] = post_form(port, form % n)[0].status

    clients = [threading.Thread(target=post, args=(n,)) for n in range(count)]
    for client in clients:
        client.start()
    return clients, answers


def page_cases(port, host, folder):
    r, body = request(port, 'GET', '/seats.prg')
    check('the page lists six free seats with a form',
          r.status == 200 and body.count(b' free') == 6 and body.count(b'<option>') == 6
          and b'<form method="post">' in body, repr((r.status, body)))
    for form, status, location in [('seat=a1&guest=Ada+L%C3%B6ve', 303, '/seats.prg'),
                                   ('seat=A1&guest=Bob', 409, None),
                                   ('seat=A2&guest=%3Cscript%3Ealert(1)%3C%2Fscript%3E', 303,
                                    '/seats.prg'),
                                   ('seat=A%ZZ&guest=x', 400, None),
                                   ('seat=A3&seat=B1&guest=x', 400, None),
                                   ('seat=Z9&guest=x', 400, None),
                                   ('seat=A3&guest=', 400, None),
                                   ('seat=A&guest=x', 400, None)]:
        r, body = post_form(port, form)
        check('POST %s answers %d' % (form, status),
              r.status == status and r.getheader('Location') == location
              and (status != 409 or b'Seat A1 was booked a moment ago.' in body),
              repr((r.status, r.getheaders(), body)))
    r, body = request(port, 'GET', '/seats.prg')
    check('the bookings are listed, the HTML in a name escaped',
          'A1 Ada Löve'.encode() in body and b'A2 &lt;script&gt;alert(1)&lt;/script&gt;' in body
          and b'<script>' not in body and body.count(b' free') == 4,
          repr((r.status, body)))
    # Eight requests for one seat at once: one books it, the others are told
    # it was taken.
    clients, answers = post_at_once(port, 8, 'seat=B2&guest=client%d')
    for client in clients:
        client.join(timeout=120)
    winners = [n for n, status in answers.items() if status == 303]
    check('eight requests for one seat: one 303, seven 409',
          sorted(answers.values()) == [303] + [409] * 7, repr(answers))
    r, body = request(port, 'GET', '/seats.prg')
    check('the seat is booked for the request that was answered 303',
          len(winners) == 1 and ('B2 client%d' % winners[0]).encode() in body,
          repr((winners, body)))
    # Requests that find the seat free but must wait for its lock read it
    # again under the lock: another process booked it meanwhile.
    data = os.path.join(folder, 'data')
    with open(os.path.join(folder, 'hold_seat.prg'), 'w') as f:
        f.write(HOLD_SEAT)
    holder = subprocess.Popen([host], cwd=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env={'PATH': os.environ.get('PATH', '/usr/bin:/bin'),
                                   'PATH_TRANSLATED': os.path.join(folder, 'hold_seat.prg')})
    try:
        locked = wait_for_output(holder.stdout, b'locked', 30)
        clients, answers = post_at_once(port, 4, 'seat=B3&guest=late%d')
        time.sleep(1.5)
        open(os.path.join(data, 'go'), 'w').close()
        holder.wait(timeout=60)
        for client in clients:
            client.join(timeout=120)
    finally:
        if holder.poll() is None:
            holder.kill()
            holder.wait()
    r, body = request(port, 'GET', '/seats.prg')
    check('requests waiting for a held seat are answered 409',
          locked and holder.returncode == 0 and list(answers.values()) == [409] * 4
          and b'B3 held' in body, repr((locked, holder.returncode, answers, body)))


def start_server(config, port):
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


def request(port, method, path, body=None, content_type='text/plain; charset=utf-8'):
    conn = http.client.HTTPConnection('127.0.0.1', port, timeout=60)
    headers = {'Content-Type': content_type} if body is not None else {}
    if isinstance(body, str):
        body = body.encode('utf-8')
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
    big = bytes(range(32, 127)) * (5 * 1024 * 1024 // 95 + 1)
    r, body = request(port, 'POST', '/tarvocgi/echo.prg', big)
    check('a 5 MB POST body comes back whole', r.status == 200 and body == big,
          repr((r.status, len(body))))
    access_cases(port)
    failure_cases(port)
    header_cases(port)


def access_cases(port):
    r, body = request(port, 'GET', '/hello.prg')
    check('a .prg file assigned by suffix runs', r.status == 200 and body == b'Hello',
          repr((r.status, body)))
    for path in ['/tarvocgi/admin/page.prg', '/admin/page.prg']:
        r, body = request(port, 'GET', path)
        check('the server denies ' + path, r.status == 403 and b'secret' not in body,
              repr((r.status, body)))
    # The server's rule is for /admin/; another letter case must not reach the
    # denied page, nor may the extra path behind a program assigned by suffix.
    for path, status, expected in [('/tarvocgi/ADMIN/page.prg', 404, b'Not Found\n'),
                                   ('/tarvocgi/Admin/Page.PRG', 404, b'Not Found\n'),
                                   ('/hello.prg/admin/page.prg', 200, b'Hello')]:
        r, body = request(port, 'GET', path)
        check(path + ' does not run the denied page',
              r.status == status and body == expected, repr((r.status, body)))
    # Only program files run: an uploaded text file holding program text is refused.
    for path in ['/tarvocgi/notes.txt', '/tarvocgi/notes.prg.txt', '/tarvocgi/admin']:
        r, body = request(port, 'GET', path)
        check(path + ' is refused with 403', r.status == 403 and b'ran' not in body
              and b'secret' not in body, repr((r.status, body)))
    r, body = request(port, 'GET', '/tarvocgi/UPPER.PRG')
    check('the program extension in capitals runs', r.status == 200 and body == b'upper',
          repr((r.status, body)))


def failure_cases(port):
    # Before any output a failing page answers 500 (404 when missing) with a
    # body naming nothing of the program; afterwards the status sent stands.
    for path, status in [('/tarvocgi/fails.prg', 500), ('/tarvocgi/broken.prg', 500),
                         ('/tarvocgi/nosuch.prg', 404)]:
        r, body = request(port, 'GET', path)
        check(path + ' answers %d with a plain reason' % status,
              r.status == status and r.getheader('Content-Type') == 'text/plain; charset=utf-8'
              and body in (b'Internal Server Error\n', b'Not Found\n')
              and r.getheader('Set-Cookie') is None,
              repr((r.status, r.getheaders(), body)))
    r, body = request(port, 'GET', '/tarvocgi/partial.prg')
    check('a page failing after its first output keeps its status',
          r.status == 200 and body.startswith(b'partial'), repr((r.status, body)))
    # Output held back by ob_start() has not begun the answer: a failure
    # still answers 500 and drops it.
    r, body = request(port, 'GET', '/tarvocgi/buffered_fails.prg')
    check('a page failing with its output held back answers 500',
          r.status == 500 and body == b'Internal Server Error\n', repr((r.status, body)))


def header_cases(port):
    r, body = request(port, 'GET', '/tarvocgi/buffered.prg')
    check('a header set while the output is held back is sent',
          r.status == 200 and r.getheader('X-Late') == 'yes' and body == b'held back',
          repr((r.status, r.getheaders(), body)))
    r, body = request(port, 'POST', '/tarvocgi/inject.prg', b'a\r\nX-Injected: 1')
    check('a header line with CR LF is refused with error 11',
          r.status == 200 and body.split() == [b'refused', b'11']
          and r.getheader('X-Injected') is None and r.getheader('X-Echo') is None,
          repr((r.status, r.getheaders(), body)))
    # Every control character is refused, in the name and in the value; a tab
    # is allowed in a value only.
    for line, accepted in [('X-Echo: a\x00b', False), ('X-Echo: a\x0bb', False),
                           ('X-Echo: a\x0cb', False), ('X-Echo: a\x7fb', False),
                           ('X-Echo: a\x01b', False), ('X-Echo: a\x1bb', False),
                           ('X-Echo: a\u0085b', False), ('X-Echo: a\rb', False),
                           ('X\x00Echo: ab', False), ('X\tEcho: ab', False),
                           ('X-Echo: a\tb', True), ('X-Echo: a b', True),
                           # The field name is an HTTP token before a ":".
                           ('X Echo: ab', False), ('X-Echo ab', False), (': ab', False),
                           ('X-Echo : ab', False), ('X(Echo): ab', False),
                           ('x-ECHO: ab', True)]:
        r, body = request(port, 'POST', '/tarvocgi/header_line.prg', line)
        if accepted:
            ok = body == b'accepted' and r.getheader('X-Echo') == line.split(': ', 1)[1]
        else:
            ok = body.split() == [b'refused', b'11'] and r.getheader('X-Echo') is None \
                 and r.getheader('X') is None
        check('header line %r %s' % (line, 'accepted' if accepted else 'refused'),
              r.status == 200 and ok, repr((r.status, r.getheaders(), body)))
    # A program's content type in any letter case replaces the default: the
    # client gets one Content-Type, the program's.
    for line in ['Content-Type: text/plain', 'content-type: text/plain',
                 'CONTENT-TYPE: text/plain']:
        r, body = request(port, 'POST', '/tarvocgi/header_line.prg', line)
        types = [value for name, value in r.getheaders() if name.lower() == 'content-type']
        check('%r is the only content type' % line,
              r.status == 200 and body == b'accepted' and types == ['text/plain'],
              repr((r.status, r.getheaders(), body)))


def documented_cases(port, root):
    # Every spelling of the program extension runs through the host, also
    # with extra path behind it; none is sent as a static file.
    for spelling in (''.join(p) for p in itertools.product(*zip('prg', 'PRG'))):
        name = 'page_%s.%s' % (spelling, spelling)
        with open(os.path.join(root, name), 'w') as f:
            f.write('?? "ran %s"\n' % spelling)
        for path in ['/' + name, '/%s/extra' % name]:
            r, body = request(port, 'GET', path)
            check('the documented configuration runs ' + path,
                  r.status == 200 and body == b'ran ' + spelling.encode()
                  and r.getheader('Content-Type') == 'text/html; charset=utf-8',
                  repr((r.status, r.getheaders(), body)))
    for path, expected in [('/UPPER.PRG', b'upper'), ('/UPPER.%50R%47', b'upper'),
                           ('/hello.prg', b'Hello')]:
        r, body = request(port, 'GET', path)
        check('the documented configuration runs ' + path,
              r.status == 200 and body == expected, repr((r.status, body)))
    r, body = request(port, 'GET', '/admin/page.prg')
    check('the documented configuration denies /admin/', r.status == 403 and b'secret' not in body,
          repr((r.status, body)))
    # The server passes the locale the configuration sets: UTF-8 by default.
    r, body = request(port, 'GET', '/codepage.prg')
    check('the documented configuration gives pages UTF-8', r.status == 200 and body == b'65001',
          repr((r.status, body)))
    # Names without ".prg" are files like any other; ".prg" in the query
    # string is no part of the name.
    for path, expected in [('/notes.txt', b'?? "ran"\n'), ('/hello.prg?x=.prg.bak', b'Hello')]:
        r, body = request(port, 'GET', path)
        check('the documented configuration answers ' + path,
              r.status == 200 and body == expected, repr((r.status, body)))
    copy_cases(port, root)


# The names copies of a program get from editors, version control and
# people; every one holds the program's source.
COPY_NAMES = ['#page.prg#', 'page.prg.save', 'page.prg.swx', 'page.prg.orig', 'page.prg.old',
              'page.prg.tmp', 'page.prg.1', 'page.prg.copy', 'page.prg.txt', 'page.prg.bak',
              'page.prg~', '.page.prg.swp', '.page.prg.swo', 'page.prg.', 'page.prg ']


def spellings(name):
    """name as written, in capitals, and with every other letter a capital."""
    mixed = ''.join(c.upper() if i % 2 else c for i, c in enumerate(name))
    return sorted({name, name.upper(), mixed})


def escaped_paths(name):
    """The paths a client can ask for name by: escaped where it must be,
    with the letters of "prg" or every dot %-escaped, behind a step back,
    and with extra path."""
    plain = '/' + urllib.parse.quote(name)
    letters = re.sub('(?i)prg', lambda m: ''.join('%%%02X' % ord(c) for c in m.group(0)), plain)
    return [plain, letters, plain.replace('.', '%2E'), '/x/..' + plain, plain + '/extra']


def copy_cases(port, root):
    # Each copy exists under the very spelling asked for, so a rule that let
    # it through would send its source.
    for name in COPY_NAMES:
        for spelling in spellings(name):
            with open(os.path.join(root, spelling), 'w') as f:
                f.write('?? "secret source"\n')
            for path in escaped_paths(spelling):
                r, body = request(port, 'GET', path)
                check('the documented configuration refuses ' + path,
                      r.status == 403 and b'secret' not in body, repr((r.status, body)))


def run_server(config, port, cases):
    """Starts lighttpd with config, runs cases(), stops the server."""
    server = start_server(config, port)
    try:
        if server.poll() is not None:
            check('lighttpd starts with ' + os.path.basename(config), False,
                  server.stdout.read().decode(errors='replace'))
        else:
            cases()
    finally:
        if server.poll() is None:
            server.terminate()
            server.wait(timeout=10)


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
    output_cases(host, root)
    try:
        port = free_port()
        run_server(test_config(folder, root, port, host), port, lambda: server_cases(port))
        port = free_port()
        install_page(host, folder, root)
        run_server(documented_config(folder, root, port, host), port,
                   lambda: (documented_cases(port, root), page_cases(port, host, folder)))
    finally:
        log = os.path.join(folder, 'error.log')
        if failures and os.path.exists(log):
            print('--- lighttpd error log ---')
            print(open(log, errors='replace').read())
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
