#!/usr/bin/python3
"""The games server's https front for tests, as nginx is in production: TLS with a test certificate on
127.0.0.1, each request passed on to the server's loopback port and its answer passed back.

    games_front.py --cert PEM --key KEY --upstream PORT

The first line on standard output is "port N". Lines on standard input set its faults, each answered
with "ok" once it holds:
    down      every connection is closed as soon as it is accepted (the network is gone)
    up        requests pass again
    lose N    the next N requests reach the server, but their answers are dropped (a lost answer)
"""
import argparse
import socket
import ssl
import sys
import threading

state = {"down": False, "lose": 0}
lock = threading.Lock()


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        data += chunk
        if len(data) > 1 << 20:
            return None
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(body) < length:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        body += chunk
    lines = [l for l in head.split(b"\r\n") if not l.lower().startswith(b"connection:")]
    return b"\r\n".join(lines) + b"\r\nConnection: close\r\n\r\n" + body


def forward(request, upstream):
    with socket.create_connection(("127.0.0.1", upstream), timeout=10) as up:
        up.sendall(request)
        answer = b""
        while True:
            chunk = up.recv(65536)
            if not chunk:
                return answer
            answer += chunk


def serve(conn, upstream):
    try:
        with lock:
            down = state["down"]
        if down:
            return
        request = read_request(conn)
        if request is None:
            return
        answer = forward(request, upstream)
        with lock:
            lose = state["lose"] > 0
            if lose:
                state["lose"] -= 1
        if not lose:
            conn.sendall(answer)
    except (OSError, ValueError):
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


def accept_loop(server, context, upstream):
    while True:
        raw, _ = server.accept()
        with lock:
            down = state["down"]
        if down:
            raw.close()
            continue
        raw.settimeout(10)
        try:
            conn = context.wrap_socket(raw, server_side=True)
        except (OSError, ssl.SSLError):
            raw.close()
            continue
        threading.Thread(target=serve, args=(conn, upstream), daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--upstream", type=int, required=True)
    args = parser.parse_args()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(64)
    print("port", server.getsockname()[1], flush=True)
    threading.Thread(target=accept_loop, args=(server, context, args.upstream), daemon=True).start()
    for line in sys.stdin:
        words = line.split()
        with lock:
            if words == ["down"]:
                state["down"] = True
            elif words == ["up"]:
                state["down"] = False
            elif len(words) == 2 and words[0] == "lose":
                state["lose"] = int(words[1])
        print("ok", flush=True)


if __name__ == "__main__":
    main()
