"""Packs a guest's initramfs: busybox, the kernel's serial and USB modules,
the given programs with every shared library they load, and the guest's
scripts. Programs keep their dynamic linking: their libraries come from the
machine's own (x86-64) or the cross toolchain's (aarch64) library folders and
land in the guest's /lib, where its loader looks.

    make_initramfs.py --kernel-tree DIR --busybox PATH --arch x86_64|aarch64
                      --guest DIR --out initrd.gz --kernel-out vmlinuz
                      [--file SRC=DEST]... [--lib-dir DIR]...
"""

import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

# In the order insmod needs them; none of them is built in to Debian's kernels.
MODULES = ["drivers/usb/common/usb-common.ko", "drivers/usb/core/usbcore.ko",
           "drivers/usb/host/xhci-hcd.ko", "drivers/usb/host/xhci-pci.ko",
           "drivers/usb/serial/usbserial.ko", "drivers/usb/serial/ftdi_sio.ko"]

LIBRARY_DIRS = {
    "x86_64": ["/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64"],
    "aarch64": ["/usr/aarch64-linux-gnu/lib"],
}
LOADER = {"x86_64": ("/lib64/ld-linux-x86-64.so.2", "lib64/ld-linux-x86-64.so.2"),
          "aarch64": ("/usr/aarch64-linux-gnu/lib/ld-linux-aarch64.so.1",
                      "lib/ld-linux-aarch64.so.1")}


def needed(path):
    """The shared libraries an ELF file names (DT_NEEDED)."""
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True)
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out.stdout)


def find_library(name, search):
    for folder in search:
        candidate = os.path.join(folder, name)
        if os.path.exists(candidate):
            return candidate
    return None


def copy_with_libraries(files, lib_dirs, arch, root):
    """Copies each program and, transitively, the libraries it needs, found
    first in `lib_dirs` (this tree's own libraries)."""
    search = list(lib_dirs) + LIBRARY_DIRS[arch]
    todo = [src for src, _ in files]
    seen = set()
    for src, dest in files:
        target = os.path.join(root, dest.lstrip("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(src, target)
    while todo:
        path = todo.pop()
        if not is_elf(path):
            continue
        for name in needed(path):
            if name in seen:
                continue
            seen.add(name)
            found = find_library(name, search)
            if found is None:
                sys.exit(f"make_initramfs: {name}, which {path} needs, is in none of {search}")
            shutil.copy2(os.path.realpath(found), os.path.join(root, "lib", name))
            todo.append(found)
    loader, dest = LOADER[arch]
    os.makedirs(os.path.join(root, os.path.dirname(dest)), exist_ok=True)
    shutil.copy2(os.path.realpath(loader), os.path.join(root, dest))


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kernel-tree", required=True, help="the unpacked kernel package")
    parser.add_argument("--busybox", required=True)
    parser.add_argument("--arch", required=True, choices=sorted(LIBRARY_DIRS))
    parser.add_argument("--guest", required=True, help="the guest's scripts")
    parser.add_argument("--out", required=True)
    parser.add_argument("--file", action="append", default=[], help="SRC=DEST in the guest")
    parser.add_argument("--kernel-out", required=True, help="where the kernel goes")
    parser.add_argument("--lib-dir", action="append", default=[],
                        help="a folder of this tree's shared libraries")
    args = parser.parse_args()

    versions = os.listdir(os.path.join(args.kernel_tree, "lib/modules"))
    if len(versions) != 1:
        sys.exit(f"make_initramfs: expected one kernel in {args.kernel_tree}, found {versions}")
    modules = os.path.join(args.kernel_tree, "lib/modules", versions[0], "kernel")

    with tempfile.TemporaryDirectory() as root:
        # The guest's root, which its unprivileged user must be able to enter.
        os.chmod(root, 0o755)
        for folder in ["bin", "lib", "proc", "sys", "dev", "tmp", "etc", "vm/modules", "root"]:
            os.makedirs(os.path.join(root, folder), exist_ok=True)
        shutil.copy2(args.busybox, os.path.join(root, "bin/busybox"))
        with open(os.path.join(root, "vm/modules/order"), "w") as order:
            for module in MODULES:
                name = os.path.basename(module)
                shutil.copy2(os.path.join(modules, module), os.path.join(root, "vm/modules", name))
                order.write(name + "\n")
        shutil.copytree(args.guest, os.path.join(root, "vm"), dirs_exist_ok=True)
        os.rename(os.path.join(root, "vm/init"), os.path.join(root, "init"))
        files = [tuple(pair.split("=", 1)) for pair in args.file]
        copy_with_libraries(files, args.lib_dir, args.arch, root)
        # The unprivileged user of the permission check, and the group a
        # serial device's users are in on Debian.
        with open(os.path.join(root, "etc/passwd"), "w") as f:
            f.write("root:x:0:0:root:/root:/bin/sh\nnobody:x:65534:65534:nobody:/:/bin/sh\n")
        with open(os.path.join(root, "etc/group"), "w") as f:
            f.write("root:x:0:\ndialout:x:20:\nnogroup:x:65534:\n")
        for dirpath, _, names in os.walk(root):
            for name in names:
                path = os.path.join(dirpath, name)
                if path.endswith(".sh") or name == "init" or "/vm/bin/" in path:
                    os.chmod(path, 0o755)
        listing = subprocess.run(["find", "."], cwd=root, capture_output=True, check=True).stdout
        archive = subprocess.run(["cpio", "-o", "-H", "newc", "--quiet", "-R", "0:0"],
                                 cwd=root, input=listing, capture_output=True, check=True).stdout
    kernels = [name for name in os.listdir(os.path.join(args.kernel_tree, "boot"))
               if name.startswith("vmlinuz-")]
    shutil.copy2(os.path.join(args.kernel_tree, "boot", kernels[0]), args.kernel_out)
    tmp = args.out + ".tmp"
    with gzip.open(tmp, "wb", compresslevel=1) as f:
        f.write(archive)
    os.replace(tmp, args.out)


if __name__ == "__main__":
    main()
