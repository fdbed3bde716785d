#!/usr/bin/env python3
"""Plants a symbolic link where a program is about to create a file, for tests.

Usage: link_planter.py WATCHED TARGET CONTROL [--lifetime SECONDS]

Watches the folder WATCHED, without a pause, for the first file whose name
ends in ".tmp"; as soon as one is there, makes a symbolic link to TARGET
(any host path, existing or not) named like that file with ".dmp" added.
That is what anyone who may write to a shared temporary folder can do the
moment a program's temporary file gives its next file's name away.

Driven through files in CONTROL: CONTROL/ready appears once the watch has
begun; CONTROL/result then says how it ended: "planted" (the link was made
before anything else had its name), "exists" (something had the name
already), "stopped" (CONTROL/stop appeared first) or "timeout" (after
--lifetime seconds, 60 by default). Once CONTROL/stop appears (or the time
is up) the link it made is removed again and CONTROL/done appears: Wine
itself cannot remove a link (it deletes the link's target instead).
"""

import argparse
import os
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("watched")
    parser.add_argument("target")
    parser.add_argument("control")
    parser.add_argument("--lifetime", type=float, default=60)
    args = parser.parse_args()

    stop = os.path.join(args.control, "stop")
    deadline = time.monotonic() + args.lifetime
    result = "timeout"
    open(os.path.join(args.control, "ready"), "w").close()
    looks = 0
    while True:
        names = [n for n in os.listdir(args.watched) if n.endswith(".tmp")]
        if names:
            link = os.path.join(args.watched, names[0] + ".dmp")
            try:
                # symlink() never replaces a name that exists.
                os.symlink(args.target, link)
                result = "planted"
            except FileExistsError:
                result = "exists"
            break
        looks += 1
        # The other ends are checked now and then only, so that each look at
        # the folder follows the last one as closely as it can.
        if looks % 256 == 0:
            if os.path.exists(stop):
                result = "stopped"
                break
            if time.monotonic() > deadline:
                break

    # Written whole under another name first, so a reader never sees a part.
    part = os.path.join(args.control, "result.part")
    with open(part, "w") as f:
        f.write(result)
    os.rename(part, os.path.join(args.control, "result"))

    while not os.path.exists(stop) and time.monotonic() < deadline:
        time.sleep(0.01)
    if result == "planted":
        os.unlink(link)
    open(os.path.join(args.control, "done"), "w").close()


if __name__ == "__main__":
    main()
