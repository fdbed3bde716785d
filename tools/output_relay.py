"""Copies its standard input to its standard output until the input ends.

The outermost script of a run sends its own output, and that of everything
it starts, through two of these (tools/preamble.sh). Told to be quiet
(SIGUSR1 from the script, which it answers with SIGUSR2 once what it had
taken in is written, or SIGINT, which Ctrl-C sends it with the script), it
drops everything that comes after, so that the programs the script is
stopping print nothing after the script's one line saying so.
Usage: output_relay.py SCRIPT_PID
"""
import os
import signal
import sys

script = int(sys.argv[1])
quiet = False

# No child of the script's: its `wait` must not wait for the relay.
if os.fork():
    os._exit(0)


def hush(number, _frame):
    global quiet
    quiet = True
    if number == signal.SIGUSR1:
        try:
            os.kill(script, signal.SIGUSR2)
        except OSError:
            pass


signal.signal(signal.SIGUSR1, hush)
signal.signal(signal.SIGINT, hush)

while True:
    data = os.read(0, 65536)
    if not data:
        break
    while data and not quiet:
        try:
            data = data[os.write(1, data):]
        except OSError:
            quiet = True
