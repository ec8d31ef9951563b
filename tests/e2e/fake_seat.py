"""A stand-in for a door's seat: a listener on VEKSEAT/node<N> of a door
directory that answers every request with a frame of its own choosing and
writes down every byte a watcher sent it. Run as a script:
`fake_seat.py DOOR_DIR NODE LOG FRAME_HEX` (the frame as hex)."""

import os
import socket
import struct
import sys


def message(kind, payload):
    return kind + struct.pack("<I", len(payload)) + payload


def main():
    door_dir, node, log, frame = sys.argv[1], int(sys.argv[2]), sys.argv[3], bytes.fromhex(sys.argv[4])
    path = os.path.join(door_dir, "VEKSEAT", "node%d" % node)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(4)
    print("listening", flush=True)
    while True:
        conn, _ = server.accept()
        got = conn.recv(65536)
        with open(log, "ab") as f:
            f.write(b"connection: " + got + b"\n")
        status = b"caller=Trusted Caller\ntime_on=1\ntime_left=59\ndoing=game\nholder=\n"
        if got[:1] == b"l":
            conn.sendall(message(b"s", status))
        else:  # the attach's answer, then the frame
            conn.sendall(message(b"o", b"") + message(b"o", frame))
        try:
            while True:
                more = conn.recv(65536)
                if not more:
                    break
                with open(log, "ab") as f:
                    f.write(more + b"\n")
        except OSError:
            pass
        conn.close()


if __name__ == "__main__":
    main()
