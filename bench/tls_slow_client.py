"""Slow clients of bench/tls.sh: COUNT connections at once of one case against a listener, each
timed from the moment it is slow until the server closes it. Prints one "key value" line per figure.
  python3 bench/tls_slow_client.py CASE tls|plain PORT COUNT GIVE_UP
CASE: hello (a TCP connection that sends nothing, not even a ClientHello), header (a request header
sent one byte a second), idle (one request answered, then nothing). GIVE_UP: seconds after which a
connection still open counts as open.
"""
import asyncio
import ssl
import statistics
import sys
import time

HEADER = b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: slow\r\nX-Pad: " + b"p" * 200 + b"\r\n\r\n"


def client_context():
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_NONE
    return ctx


async def until_closed(reader):
    try:
        while await reader.read(65536):
            pass
    except (OSError, ssl.SSLError):
        pass


async def read_answer(reader):
    head = await reader.readuntil(b"\r\n\r\n")
    length = 0
    for line in head.decode("latin-1").split("\r\n")[1:]:
        if line.lower().startswith("content-length:"):
            length = int(line.split(":", 1)[1])
    await reader.readexactly(length)


async def trickle(writer):
    try:
        for i in range(len(HEADER)):
            writer.write(HEADER[i:i + 1])
            await writer.drain()
            await asyncio.sleep(1)
    except (OSError, ssl.SSLError):
        pass


async def one(case, tls, port, give_up):
    """seconds from the slow part's start until the server closed, None when it stayed open"""
    use_tls = tls and case != "hello"
    reader, writer = await asyncio.open_connection("127.0.0.1", port, ssl=client_context() if use_tls else None)
    if case == "idle":
        writer.write(HEADER)
        await writer.drain()
        await read_answer(reader)
    start = time.monotonic()
    sender = asyncio.ensure_future(trickle(writer)) if case == "header" else None
    try:
        await asyncio.wait_for(until_closed(reader), give_up)
        return time.monotonic() - start
    except asyncio.TimeoutError:
        return None
    finally:
        if sender:
            sender.cancel()
        writer.transport.abort()


async def main(case, tls, port, count, give_up):
    results = await asyncio.gather(*(one(case, tls, port, give_up) for _ in range(count)), return_exceptions=True)
    failed = [r for r in results if isinstance(r, BaseException)]
    closed = sorted(r for r in results if isinstance(r, float))
    print(f"connections {count}")
    print(f"failed_to_start {len(failed)}")
    print(f"closed {len(closed)}")
    print(f"still_open {count - len(closed) - len(failed)}")
    if closed:
        print(f"min_s {closed[0]:.2f}")
        print(f"median_s {statistics.median(closed):.2f}")
        print(f"max_s {closed[-1]:.2f}")
    if failed:
        print(f"first_failure {failed[0]!r}", file=sys.stderr)


if __name__ == "__main__":
    case, transport, port, count, give_up = sys.argv[1:6]
    assert case in ("hello", "header", "idle") and transport in ("tls", "plain")
    asyncio.run(main(case, transport == "tls", int(port), int(count), float(give_up)))
