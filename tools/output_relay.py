"""Copies its standard input to its standard output until the input ends.

The outermost script of a run sends its own output, and that of everything
it starts, through two of these (tools/preamble.sh). Told to be quiet
(SIGUSR1 from the script, or SIGINT, which Ctrl-C sends it with the
script), it drops everything that comes after, so that the programs the
script is stopping print nothing after the script's one line saying so.
Once what it had taken in is written, its standard output is /dev/null:
the script looks for that before it prints its line.
Usage: output_relay.py
"""
import os
import signal

quiet = False


def hush(_number, _frame):
    # Runs between two writes, never inside one.
    global quiet
    quiet = True
    null = os.open(os.devnull, os.O_WRONLY)
    os.dup2(null, 1)
    os.close(null)


signal.signal(signal.SIGUSR1, hush)
# Ctrl-C stops the script only where it was not ignored when the script
# started (a script started in the background by another one ignores it);
# the relay inherits that.
if signal.getsignal(signal.SIGINT) is not signal.SIG_IGN:
    signal.signal(signal.SIGINT, hush)

# No child of the script's: its `wait` must not wait for the relay. The
# script knows its relays by this name (and its mark in the environment).
if os.fork():
    os._exit(0)
with open("/proc/self/comm", "w") as comm:
    comm.write("stovrel_relay")

while True:
    data = os.read(0, 65536)
    if not data:
        break
    while data and not quiet:
        try:
            data = data[os.write(1, data):]
        except OSError:
            hush(None, None)
