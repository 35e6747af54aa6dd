"""The word read through this project's Python package: Port.read_word.

    package_word_read.py DEVICE RS|B3M BATCH PACKAGE_DIR LIBRARY"""

import sys

from frames import ADDRESS, ID
from measure import serve_rounds, skip


def main():
    device, protocol, batch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    package_dir, library = sys.argv[4], sys.argv[5]
    sys.path.insert(0, package_dir)
    try:
        module = __import__("kovent" if protocol == "RS" else "dunmere")
    except ImportError as e:
        skip("the package does not import: %s" % e)
    port = module.Port(device, 1000000, library=library)
    expected = ID | ADDRESS << 8

    def transaction():
        try:
            return port.read_word(ID, ADDRESS) == expected
        except module.ServoError:
            return False

    serve_rounds(batch, transaction)
    port.close()


if __name__ == "__main__":
    main()
