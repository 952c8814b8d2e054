#!/usr/bin/env python3
"""Load on a real corvane-server: HotSyncs per second with 1, 10 and 50
concurrent users of 100 records each, the service's peak memory under 8
parallel 4 MB unauthenticated messages, and the number of slow (slowloris)
connections it holds while HotSyncs still complete. Reports; never asserts.

    bench/service/service_load.py build/bin/corvane-server [--quick]

--quick runs a tiny sample of each (the test suite runs it so the script
keeps working)."""
import base64
import http.client
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time


def message(user, password, msg_id, body, with_cred):
    cred = ""
    if with_cred:
        cred = ("<Cred><Meta><Type>auth-clear</Type></Meta><Data>%s:%s</Data></Cred>"
                % (user, password))
    return ("<SyncAgent><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto>"
            "<SessionID>1</SessionID><MsgID>%d</MsgID><Target><LocURI>http://bench</LocURI>"
            "</Target><Source><LocURI>palm-%s</LocURI>%s</Source></SyncHdr><SyncBody>%s"
            "<Final></Final></SyncBody></SyncAgent>" % (msg_id, user, cred, body))


def post(port, path, text, timeout=20):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    conn.request("POST", path, text.encode("latin-1"),
                 {"Content-Type": "application/vnd.syncml+xml"})
    res = conn.getresponse()
    data = res.read().decode("latin-1")
    conn.close()
    return res.status, data


def records_sync(count, seed):
    items = ""
    for i in range(count):
        address = "DBNAME:MemoDB.pdb;CRTR:memo;RECID:%d;RECTYPE:DATA;" % (i + 1)
        data = base64.b64encode(("memo %d of %s" % (i, seed)).encode()).decode()
        items += ("<Item><Source><LocURI>%s</LocURI></Source><Data>%s</Data></Item>"
                  % (address, data))
    return ("<Sync><CmdID>3</CmdID><Add><CmdID>4</CmdID><Meta><Format>b64</Format></Meta>%s"
            "</Add></Sync>" % items)


def hotsync(port, user, records):
    """One whole slow sync; True when it reached the server's Final."""
    try:
        return hotsync_steps(port, user, records)
    except OSError:
        return False


def hotsync_steps(port, user, records):
    alert = ("<Alert><CmdID>1</CmdID><Data>201</Data><Item><Source><LocURI>DBNAME:MemoDB;"
             "</LocURI></Source><Meta><Anchor><Last>0</Last><Next>1000</Next></Anchor></Meta>"
             "</Item></Alert>")
    status, reply = post(port, "/", message(user, "pw", 1, alert, True))
    found = re.search(r"<RespURI>[^<]*(/sync/[0-9a-f]+)</RespURI>", reply)
    if status != 200 or not found:
        return False
    body = "<Alert><CmdID>2</CmdID><Data>222</Data></Alert>" + records_sync(records, user)
    for msg_id in range(2, 25):
        status, reply = post(port, found.group(1), message(user, "pw", msg_id, body, False))
        if status != 200:
            return False
        if "<Final>" in reply:
            return True
        body = "<Alert><CmdID>9</CmdID><Data>222</Data></Alert>"
    return False


class Service:
    def __init__(self, binary, users):
        self.dir = tempfile.mkdtemp(prefix="cvbench")
        for u in range(users):
            subprocess.run([binary, "user", "add", self.dir, "user%d" % u, "pw"],
                           check=True, stdout=subprocess.DEVNULL)
        self.proc = subprocess.Popen([binary, "--listen", "127.0.0.1:0", "--data", self.dir,
                                      "--log", os.path.join(self.dir, "all.log")],
                                     stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        self.port = int(line.strip().rsplit(":", 1)[1])

    def peak_rss_kib(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            return int(re.search(r"VmHWM:\s+(\d+)", f.read()).group(1))

    def rss_kib(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        subprocess.run(["rm", "-rf", self.dir])


def run_parallel(count, job):
    results = [None] * count
    def work(i):
        results[i] = job(i)
    threads = [threading.Thread(target=work, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def hotsyncs_per_second(binary, users, rounds, records):
    service = Service(binary, users)
    try:
        start = time.monotonic()
        done = 0
        for _ in range(rounds):
            done += sum(run_parallel(users, lambda u: hotsync(service.port, "user%d" % u, records)))
        elapsed = time.monotonic() - start
        return done, users * rounds, done / elapsed, service.peak_rss_kib()
    finally:
        service.stop()


def first_package(binary, records):
    """One user's first HotSync of `records` memos in one package: wall time
    and the service's peak memory."""
    service = Service(binary, 1)
    try:
        start = time.monotonic()
        ok = hotsync(service.port, "user0", records)
        return ok, time.monotonic() - start, service.peak_rss_kib()
    finally:
        service.stop()


def unauthenticated_bulk(binary, parallel, size):
    service = Service(binary, 1)
    try:
        before = service.rss_kib()
        bulk = "<a/>" * (size // 4)
        text = message("user0", "wrong", 1, "<Alert><CmdID>1</CmdID>%s</Alert>" % bulk, True)
        statuses = run_parallel(parallel, lambda i: post(service.port, "/", text)[0])
        time.sleep(0.2)
        return statuses, before, service.peak_rss_kib(), service.rss_kib()
    finally:
        service.stop()


def slowloris(binary, connections, hotsyncs, attacker):
    """Holds `connections` sockets from the address `attacker` that send a
    header byte a second; returns how many of `hotsyncs` concurrent HotSyncs
    (from 127.0.0.1) completed meanwhile."""
    service = Service(binary, hotsyncs)
    socks = []
    try:
        for _ in range(connections):
            s = socket.create_connection(("127.0.0.1", service.port), source_address=(attacker, 0))
            s.sendall(b"POST / HTTP/1.1\r\n")
            socks.append(s)
        stop = threading.Event()
        def drip():
            while not stop.wait(1.0):
                for s in socks:
                    try:
                        s.sendall(b"X")
                    except OSError:
                        pass
        dripper = threading.Thread(target=drip)
        dripper.start()
        done = sum(run_parallel(hotsyncs, lambda u: hotsync(service.port, "user%d" % u, 100)))
        stop.set()
        dripper.join()
        return done
    finally:
        for s in socks:
            s.close()
        service.stop()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary, quick = sys.argv[1], "--quick" in sys.argv
    print("HotSyncs of 100 records (slow sync, 2 messages each)")
    print("%6s %8s %10s %14s %12s" % ("users", "rounds", "completed", "HotSyncs/s", "peak RSS"))
    for users, rounds in ([(1, 2)] if quick else [(1, 50), (10, 10), (50, 4)]):
        done, total, rate, rss = hotsyncs_per_second(binary, users, rounds, 100)
        print("%6d %8d %5d/%-4d %14.1f %9d KiB" % (users, rounds, done, total, rate, rss))

    print("\nfirst package of N memos (one slow sync)")
    for records in ([1000] if quick else [10000, 100000]):
        ok, elapsed, rss = first_package(binary, records)
        print("%7d memos: %s in %.2f s, service peak RSS %d KiB"
              % (records, "completed" if ok else "FAILED", elapsed, rss))

    parallel, size = (2, 64 * 1024) if quick else (8, 4 * 1024 * 1024)
    statuses, before, peak, after = unauthenticated_bulk(binary, parallel, size)
    print("\n%d parallel unauthenticated %d-byte messages: HTTP %s" % (parallel, size, sorted(set(statuses))))
    print("service RSS before %d KiB, peak %d KiB, after %d KiB" % (before, peak, after))

    print("\nslow connections (a byte a second) with 20 concurrent HotSyncs")
    hotsyncs = 2 if quick else 20
    # From the users' own address (they share its cap) and from another one.
    for attacker in ["127.0.0.1"] if quick else ["127.0.0.1", "127.0.0.2"]:
        for connections in ([4] if quick else [8, 60, 64, 256, 480]):
            print("%5d slow connections from %s: %d/%d HotSyncs completed"
                  % (connections, attacker, slowloris(binary, connections, hotsyncs, attacker), hotsyncs))


if __name__ == "__main__":
    main()
