"""Clients of the overload rows (bench/overload/*.sh), each request on a connection of its own over
raw sockets, so that thousands can wait at once. Prints figures as "key value" lines.
  python3 bench/overload_client.py sleepers PORT TOKEN PASSWORD COUNT DEADLINE
  python3 bench/overload_client.py resets PORT TOKEN SLEEPERS COUNT RESET_AFTER
  python3 bench/overload_client.py serial PORT TOKEN READERS SECONDS CPS
  python3 bench/overload_client.py download PORT TOKEN PID MODE
"""
import asyncio
import json
import os
import socket
import struct
import sys
import time


def request(path, body, token=None):
    head = f"POST {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
    if token:
        head += f"token: {token}\r\n"
    data = json.dumps(body).encode()
    return (head + f"Content-Length: {len(data)}\r\n\r\n").encode() + data


def statement(name, params=None):
    body = {"name": name}
    if params is not None:
        body["parammaps"] = params
    return body


async def read_answer(reader):
    """(status, body) of one answer with a Content-Length"""
    head = await reader.readuntil(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    length = 0
    for line in lines[1:]:
        if line.lower().startswith("content-length:"):
            length = int(line.split(":", 1)[1])
    body = await reader.readexactly(length) if length else b""
    return status, body


async def exchange(port, data, timeout):
    """(seconds, status, outcome) of one request on a fresh connection, timed from its last byte sent
    (the nearest the client sees of the server's reading its header); outcome ok, fail, or the error"""
    t0 = time.monotonic()
    try:
        reader, writer = await asyncio.wait_for(asyncio.open_connection("127.0.0.1", port), timeout)
    except Exception as ex:  # noqa: BLE001
        return time.monotonic() - t0, 0, "connect:" + type(ex).__name__
    try:
        writer.write(data)
        await writer.drain()
        t0 = time.monotonic()
        status, body = await asyncio.wait_for(read_answer(reader), timeout - (time.monotonic() - t0))
        outcome = "answered"
        if status == 200:
            outcome = "ok" if b'"msg":"ok"' in body else "fail"
        return time.monotonic() - t0, status, outcome
    except asyncio.TimeoutError:
        return time.monotonic() - t0, 0, "timeout"
    except Exception as ex:  # noqa: BLE001
        return time.monotonic() - t0, 0, type(ex).__name__
    finally:
        writer.close()


def percentile(values, p):
    if not values:
        return float("nan")
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))]


def tally(results):
    counts = {}
    for _, status, outcome in results:
        key = f"{status}/{outcome}"
        counts[key] = counts.get(key, 0) + 1
    return " ".join(f"{k}:{v}" for k, v in sorted(counts.items()))


async def probes(port, token, password, rounds):
    """the seconds of log-ins and of SELECT 1 reads, one after the other"""
    login = request("/auth", {"username": "admin", "password": password})
    one = request("/authdata/GetDataByName", statement("benchOne"), token)
    logins, ones = [], []
    for _ in range(rounds):
        logins.append(await exchange(port, login, 30))
        ones.append(await exchange(port, one, 30))
    return logins, ones


async def sleepers(port, token, password, count, deadline):
    sleep = request("/authdata/GetDataByName", statement("benchSleep", {"secs": 12}), token)
    tasks = [asyncio.create_task(exchange(port, sleep, deadline + 10)) for _ in range(count)]
    await asyncio.sleep(2)  # all sent: running or queued
    logins, ones = await probes(port, token, password, 5)
    results = await asyncio.gather(*tasks)
    late = sum(1 for secs, _, _ in results if secs > deadline + 0.5)
    unanswered = sum(1 for _, status, _ in results if status == 0)
    print(f"sleepers {count}")
    print(f"sleeper_answers {tally(results)}")
    print(f"sleeper_slowest_s {max(r[0] for r in results):.3f}")
    print(f"sleeper_late {late}")
    print(f"sleeper_late_answers {tally([r for r in results if r[0] > deadline + 0.5])}")
    slowest = {}
    for secs, status, outcome in results:
        key = f"{status}/{outcome}"
        slowest[key] = max(slowest.get(key, 0), secs)
    print("sleeper_slowest_by_answer " + " ".join(f"{k}:{v:.3f}" for k, v in sorted(slowest.items())))
    print(f"sleeper_unanswered {unanswered}")
    print(f"login_max_ms {max(r[0] for r in logins) * 1000:.1f} answers {tally(logins)}")
    print(f"select1_max_ms {max(r[0] for r in ones) * 1000:.1f} answers {tally(ones)}")
    probes_late = sum(1 for r in logins + ones if r[0] > deadline + 0.5 or r[1] == 0)
    print(f"probe_late {probes_late}")


async def reset_after(port, data, seconds, sent):
    """sends one request, then resets the connection after `seconds`; the answer if one came first"""
    try:
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
    except Exception:  # noqa: BLE001
        return "connect"
    writer.write(data)
    await writer.drain()
    sent.append(1)
    try:
        status, _ = await asyncio.wait_for(read_answer(reader), seconds)
        outcome = f"answered-{status}"
    except asyncio.TimeoutError:
        outcome = "reset"
    except Exception:  # noqa: BLE001
        outcome = "closed"
    sock = writer.get_extra_info("socket")
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    writer.transport.abort()
    return outcome


async def resets(port, token, sleepers_count, count, seconds):
    sleep = request("/authdata/GetDataByName", statement("benchSleep", {"secs": 15}), token)
    busy = [asyncio.create_task(exchange(port, sleep, 60)) for _ in range(sleepers_count)]
    await asyncio.sleep(2)
    sent = []
    writes = []
    for i in range(count):
        insert = request("/authdata/PostDataByName", statement("benchInsert", {"tag": f"r{i}"}), token)
        writes.append(asyncio.create_task(reset_after(port, insert, seconds, sent)))
        if i % 200 == 199:
            await asyncio.sleep(0.01)
    outcomes = await asyncio.gather(*writes)
    done = await asyncio.gather(*busy)
    counts = {}
    for o in outcomes:
        counts[o] = counts.get(o, 0) + 1
    print(f"writes_sent {len(sent)}")
    print("write_outcomes " + " ".join(f"{k}:{v}" for k, v in sorted(counts.items())))
    print(f"sleeper_answers {tally(done)}")


async def reader_loop(port, token, until, latencies):
    data = request("/authdata/GetDataByName", statement("benchOne"), token)
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    try:
        while time.monotonic() < until:
            t0 = time.monotonic()
            writer.write(data)
            status, _ = await read_answer(reader)
            latencies.append((time.monotonic() - t0, status))
    finally:
        writer.close()


async def read_load(port, token, readers, seconds):
    latencies = []
    until = time.monotonic() + seconds
    await asyncio.gather(*[reader_loop(port, token, until, latencies) for _ in range(readers)])
    return latencies


async def serial(port, token, readers, seconds, cps):
    base = await read_load(port, token, readers, seconds)
    cps_data = [f"GET /cps/{8 + i}/2 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode() for i in range(cps)]
    cps_tasks = [asyncio.create_task(exchange(port, d, 30)) for d in cps_data]
    await asyncio.sleep(0.2)
    loaded = await read_load(port, token, readers, seconds)
    cps_results = await asyncio.gather(*cps_tasks)
    for name, values in (("base", base), ("with_cps", loaded)):
        secs = [s for s, _ in values]
        bad = sum(1 for _, status in values if status != 200)
        print(f"reads_{name} {len(values)} p50_ms {percentile(secs, 0.5) * 1000:.2f} "
              f"p99_ms {percentile(secs, 0.99) * 1000:.2f} max_ms {max(secs) * 1000:.2f} not_200 {bad}")
    print(f"cps_answers {tally(cps_results)}")
    print(f"cps_slowest_s {max(r[0] for r in cps_results):.3f}")


def open_fds(pid, needle):
    """descriptors of the process whose link contains the needle"""
    found = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            if needle in os.readlink(f"/proc/{pid}/fd/{fd}"):
                found += 1
        except OSError:
            pass
    return found


def tcp_states(port):
    """the states of the service's connections on its port, from /proc/net/tcp and tcp6"""
    states = {}
    names = {"01": "ESTABLISHED", "08": "CLOSE_WAIT", "04": "FIN_WAIT1", "05": "FIN_WAIT2",
             "06": "TIME_WAIT", "07": "CLOSE", "09": "LAST_ACK", "0B": "CLOSING", "0A": "LISTEN"}
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                next(f)
                for line in f:
                    parts = line.split()
                    local_port = int(parts[1].split(":")[1], 16)
                    if local_port == port:
                        state = names.get(parts[3], parts[3])
                        states[state] = states.get(state, 0) + 1
        except OSError:
            pass
    return states


def download(port, token, pid, mode):
    """Starts the export, reads half of it, then leaves (close, reset) or stops reading (stall);
    prints the seconds until the service holds no deleted file and has closed its end of the connection."""
    body = json.dumps({"name": "benchExport", "returntype": "xlsx"}).encode()
    sock = socket.create_connection(("127.0.0.1", port))
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 64 * 1024)
    sock.sendall(f"POST /authdata/GetDataByName HTTP/1.1\r\nHost: 127.0.0.1\r\ntoken: {token}\r\n"
                 f"Content-Type: application/json\r\nContent-Length: {len(body)}\r\n\r\n".encode() + body)
    got = b""
    while b"\r\n\r\n" not in got:
        got += sock.recv(65536)
    head, rest = got.split(b"\r\n\r\n", 1)
    length = 0
    for line in head.decode("latin-1").split("\r\n"):
        if line.lower().startswith("content-length:"):
            length = int(line.split(":", 1)[1])
    received = len(rest)
    while received < length // 2:
        chunk = sock.recv(65536)
        if not chunk:
            break
        received += len(chunk)
    t0 = time.monotonic()
    if mode == "reset":
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        sock.close()
    elif mode == "close":
        sock.shutdown(socket.SHUT_RDWR)
        sock.close()
    file_gone = conn_gone = None
    while time.monotonic() - t0 < 400 and (file_gone is None or conn_gone is None):
        now = time.monotonic() - t0
        if file_gone is None and open_fds(pid, "(deleted)") == 0:
            file_gone = now
        states = tcp_states(port)
        if conn_gone is None and states.get("ESTABLISHED", 0) + states.get("CLOSE_WAIT", 0) == 0:
            conn_gone = now  # the service closed its end
        time.sleep(0.05)
    if mode == "stall":
        sock.close()
    print(f"download_{mode} bytes {length} read {received} file_closed_s {file_gone if file_gone is None else round(file_gone, 2)} "
          f"connection_gone_s {conn_gone if conn_gone is None else round(conn_gone, 2)}")


def main():
    cmd, port, token = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    args = sys.argv[4:]
    if cmd == "sleepers":
        asyncio.run(sleepers(port, token, args[0], int(args[1]), float(args[2])))
    elif cmd == "resets":
        asyncio.run(resets(port, token, int(args[0]), int(args[1]), float(args[2])))
    elif cmd == "serial":
        asyncio.run(serial(port, token, int(args[0]), float(args[1]), int(args[2])))
    elif cmd == "download":
        download(port, token, int(args[0]), args[1])
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
