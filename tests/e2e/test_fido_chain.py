"""League mail over a real FidoNet chain on 127.0.0.1.

Two BBSs, the host H (1:100/1) and the node N (1:100/2), each with its league
tree, a *.MSG netmail directory, the tosser crashmail and the mailer binkd on
ports chosen at run time. The league's sending writes a file-attach message;
crashmail SCAN puts it in the outbound, binkd carries it, crashmail TOSS
stores it on the far side, and the far side's scan takes it and unpacks the
archive into INFILES. Crash mail goes out when its sender calls; hold mail
waits until the receiver polls.
"""

import os
import shutil
import tempfile

import pytest
from fido_chain import Bbs, stop, wait_for


def receive(bbs, archive, name, contents):
    """The far side tosses what arrived; its league scan takes the message and
    unpacks the archive, leaving nothing behind but the unpacked file."""
    bbs.crashmail("TOSS")
    code, out = bbs.league("scan")
    assert code == 0, out
    assert out.rstrip().endswith("FOUND"), out
    with open(os.path.join(bbs.bbs, "INFILES", name), "rb") as f:
        assert f.read() == contents
    assert os.listdir(os.path.join(bbs.bbs, "INZIP")) == []
    assert not os.path.exists(os.path.join(bbs.inbound, archive))
    assert not [m for m in os.listdir(bbs.netmail) if m != "1.msg"]  # only a high-water mark


@pytest.fixture
def league():
    root = tempfile.mkdtemp(prefix="vf")  # short: a subject holds the whole archive path
    host = Bbs(root, "H", "1:100/1", "1:100/1", route="; downlinks\r\n1:100/2;NODE2;h\r\n")
    node = Bbs(root, "N", "1:100/2", "1:100/1")
    host.configure(node)
    node.configure(host)
    yield host, node
    shutil.rmtree(root, ignore_errors=True)


def test_crash_mail_goes_when_the_sender_calls(league):
    host, node = league
    scores = os.urandom(569)
    with open(os.path.join(node.bbs, "OUTFILES", "OIL-2.DAT"), "wb") as f:
        f.write(scores)

    code, out = node.league("send", "1000102.VO", "1:100/1", "crash", "delete")
    assert code == 0, out
    assert "Sending 1000102.VO to 1:100/1 with Crash Status" in out
    assert os.listdir(node.netmail) == ["2.msg"]
    assert os.listdir(os.path.join(node.bbs, "OUTFILES")) == []

    node.crashmail("SCAN")
    assert "00640001.clo" in node.outbound_files(), node.outbound_files()
    assert os.listdir(node.netmail) == []  # Kill/Sent

    server = host.serve()
    try:
        node.call()
        assert wait_for(os.path.join(host.inbound, "1000102.VO")), host.log()
    finally:
        stop(server)
    receive(host, "1000102.VO", "OIL-2.DAT", scores)


def test_hold_mail_waits_for_the_receiver_to_poll(league):
    host, node = league
    with open(os.path.join(host.bbs, "OUTFILES", "VOIBBS.DAT"), "wb") as f:
        f.write(b"league scores" * 300)

    code, out = host.league("routes")
    assert code == 0, out
    assert "Sending NODE2.VO to 1:100/2 with Hold Status" in out
    host.crashmail("SCAN")
    assert "00640002.hlo" in host.outbound_files(), host.outbound_files()

    # The host's mailer does not call the node for it, though the node listens.
    server = node.serve()
    try:
        host.call()
    finally:
        stop(server)
    assert "00640002.hlo" in host.outbound_files()
    assert not os.path.exists(os.path.join(node.inbound, "NODE2.VO"))

    server = host.serve()
    try:
        node.call(poll="1:100/1")
        assert wait_for(os.path.join(node.inbound, "NODE2.VO")), node.log()
    finally:
        stop(server)
    receive(node, "NODE2.VO", "VOIBBS.DAT", b"league scores" * 300)
    assert os.listdir(os.path.join(host.bbs, "OUTFILES")) == []
