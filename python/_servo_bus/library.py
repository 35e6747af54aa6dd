"""Finding, loading and declaring one of the shared libraries."""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import platform
import struct
import threading
from ctypes import POINTER, c_bool, c_char_p, c_double, c_int32, c_uint8, c_uint16, c_uint32, c_void_p
from typing import Dict, List, Optional, Sequence, Tuple, Union

from .after_fork import renew_in_child

PathLike = Union[str, "os.PathLike[str]"]


class LibraryNotFoundError(OSError):
    """No candidate file could be loaded. ``tried`` lists (path, why) pairs in
    the order they were tried."""

    def __init__(self, message: str, tried: Sequence[Tuple[str, str]] = ()) -> None:
        super().__init__(message)
        self.tried = list(tried)


def pointer_bits() -> int:
    return struct.calcsize("P") * 8


def library_file_name(stem: str, windows_bits: Sequence[int], system: Optional[str] = None,
                      bits: Optional[int] = None) -> str:
    """The library's file name on this platform: ``libkovent.so`` on Linux,
    ``kovent_x64.dll`` or ``kovent_x32.dll`` on 64- or 32-bit Windows.
    ``windows_bits`` are the Windows builds that exist."""
    system = platform.system() if system is None else system
    bits = pointer_bits() if bits is None else bits
    if system == "Windows":
        if bits not in windows_bits:
            raise LibraryNotFoundError(
                "%s is built for %s-bit Windows only; this Python is %d-bit"
                % (stem, " and ".join(str(b) for b in windows_bits), bits))
        return "%s_x%d.dll" % (stem, 64 if bits == 64 else 32)
    if system == "Darwin":
        return "lib%s.dylib" % stem
    return "lib%s.so" % stem


def loader_for(system: Optional[str] = None, bits: Optional[int] = None):
    """The ctypes loader that matches the exports' calling convention: the
    Windows API convention (``WinDLL``) on 32-bit Windows, the platform's own
    (``CDLL``) everywhere else."""
    system = platform.system() if system is None else system
    bits = pointer_bits() if bits is None else bits
    if system == "Windows" and bits == 32:
        return getattr(ctypes, "WinDLL")
    return ctypes.CDLL


def _in_folder(path: PathLike, file_name: str) -> str:
    path = os.fspath(path)
    return os.path.join(path, file_name) if os.path.isdir(path) else path


# Each library's export prefix, to tell which library a wrong file is.
_STEMS = {"RS": "kovent", "B3M": "dunmere"}


def _not_this_library(dll, stem: str, prefix: str, names: Sequence[str]) -> Optional[str]:
    """Why a loaded file is not the library wanted, or None when it is."""
    missing = [name for name in names if not hasattr(dll, "%s_%s" % (prefix, name))]
    if not missing:
        return None
    for other, other_stem in _STEMS.items():
        if other != prefix and hasattr(dll, "%s_OpenPort" % other):
            return ("this is the %s library (%s_OpenPort), not the %s library (%s_OpenPort) "
                    "expected" % (other_stem, other, stem, prefix))
    return ("not the %s library expected: it has no %s"
            % (stem, ", ".join("%s_%s" % (prefix, name) for name in missing)))


def find_and_load(stem: str, windows_bits: Sequence[int], env_var: str, package_dir: str,
                  path: Optional[PathLike] = None, prefix: str = "",
                  names: Sequence[str] = ()):
    """Loads the library from, in this order: ``path`` (a file, or a folder
    holding it), the file named by the environment variable ``env_var``, the
    package's own folder, and the system's search path. A file that loads but
    lacks the ``prefix``'s exports ``names`` (the other protocol's library,
    say) is passed over and said so. Returns the ctypes library and the path
    it came from."""
    file_name = library_file_name(stem, windows_bits)
    loader = loader_for()
    candidates: List[Tuple[str, str, bool]] = []  # (path or name, origin, is a path)
    if path is not None:
        candidates.append((_in_folder(path, file_name), "given path", True))
    env_value = os.environ.get(env_var)
    if env_value:
        candidates.append((_in_folder(env_value, file_name), env_var, True))
    candidates.append((os.path.join(package_dir, file_name), "package folder", True))
    if platform.system() == "Windows":
        # A bare name is not looked up in PATH by ctypes on Windows.
        on_path = ctypes.util.find_library(file_name)
        if on_path:
            candidates.append((on_path, "PATH", True))
    candidates.append((file_name, "system search path", False))

    tried: List[Tuple[str, str]] = []
    for candidate, origin, is_path in candidates:
        label = "%s (%s)" % (candidate, origin)
        if is_path and not os.path.isfile(candidate):
            tried.append((label, "no such file"))
            continue
        try:
            # The OS error a failed open leaves is kept for the caller
            # (ctypes.get_errno, get_last_error), which explains it.
            dll = loader(os.path.abspath(candidate) if is_path else candidate, use_errno=True,
                         use_last_error=True)
        except OSError as error:
            tried.append((label, str(error) or type(error).__name__))
            continue
        wrong = _not_this_library(dll, stem, prefix, names) if prefix else None
        if wrong is None:
            return dll, candidate
        tried.append((label, wrong))
    lines = "\n".join("  %s: %s" % entry for entry in tried)
    raise LibraryNotFoundError(
        "could not load the %s library (%s); tried, in order:\n%s\n"
        "Pass its path as library=..., set %s to its full path, or put it next to the module."
        % (stem, file_name, lines, env_var), tried)


# Argument types shared by both libraries; every name gets the library's prefix.
_status = POINTER(c_uint16)
_PROTOTYPES: Dict[str, Tuple[object, Tuple[object, ...]]] = {
    "OpenPort": (c_void_p, (c_char_p, c_int32)),
    "ClosePort": (c_bool, (c_void_p,)),
    "ChangeBaudrate": (c_bool, (c_void_p, c_int32)),
    "Active": (c_bool, (c_void_p,)),
    "TxPacket": (c_bool, (c_void_p, c_uint8, c_uint8, c_char_p, c_int32, _status)),
    "RxPacket": (c_bool, (c_void_p, c_void_p, c_int32, POINTER(c_int32), c_int32, _status)),
    "ReadBlockData": (c_bool, (c_void_p, c_uint8, c_uint8, c_void_p, c_int32, c_int32, _status)),
    "ReadWordData": (c_bool, (c_void_p, c_uint8, c_uint8, c_void_p, c_int32, _status)),
    "ReadByteData": (c_bool, (c_void_p, c_uint8, c_uint8, c_void_p, c_int32, _status)),
    "WriteBlockData": (c_bool, (c_void_p, c_uint8, c_uint8, c_char_p, c_int32, c_int32, _status)),
    "WriteWordData": (c_bool, (c_void_p, c_uint8, c_uint8, c_uint16, c_int32, _status)),
    "WriteByteData": (c_bool, (c_void_p, c_uint8, c_uint8, c_uint8, c_int32, _status)),
    "Ping": (c_bool, (c_void_p, c_uint8, c_int32, _status)),
    "WriteSyncData": (c_bool, (c_void_p, c_char_p, c_int32, _status)),
    "CalcTimeout": (c_uint32, (c_void_p, c_uint32)),
}


class Library:
    """One loaded library with its exports declared. ``path`` is the file it
    was loaded from; ``functions`` maps each export's name without the prefix
    ("ReadBlockData") to its ctypes function."""

    def __init__(self, dll, path: str, prefix: str, names: Sequence[str]) -> None:
        self.dll = dll
        self.path = path
        self.prefix = prefix
        self.functions = {}
        for name in names:
            restype, argtypes = _PROTOTYPES[name]
            function = getattr(dll, "%s_%s" % (prefix, name))
            function.restype = restype
            function.argtypes = argtypes
            self.functions[name] = function
        clock = getattr(dll, "GetQueryPerformanceCounter")
        clock.restype = c_double
        clock.argtypes = ()
        self.clock = clock
        # The gates of this library's ports by device name, so that a second
        # open of the same name, which the library answers by freeing the
        # first record, closes the first Port first and waits until its calls
        # are out (see Port.__init__).
        self.open_ports: Dict[bytes, object] = {}
        # Re-entrant: a Port collected while the lock is held closes itself.
        self.open_ports_lock = threading.RLock()
        renew_in_child(self)

    def _renew_after_fork(self) -> None:
        self.open_ports_lock = threading.RLock()

    def __repr__(self) -> str:
        return "<%s library %r>" % (self.prefix, self.path)


class LibraryKind:
    """What one module knows about its library: the file stem, the export
    prefix, which exports it has, the environment variable and its folder."""

    def __init__(self, stem: str, prefix: str, names: Sequence[str], windows_bits: Sequence[int],
                 env_var: str, package_dir: str) -> None:
        self.stem = stem
        self.prefix = prefix
        self.names = tuple(names)
        self.windows_bits = tuple(windows_bits)
        self.env_var = env_var
        self.package_dir = package_dir
        self._loaded: Dict[str, Library] = {}
        self._default: Optional[Library] = None
        self._lock = threading.Lock()
        renew_in_child(self)

    def _renew_after_fork(self) -> None:
        self._lock = threading.Lock()

    def load(self, path: Optional[PathLike] = None) -> Library:
        """The library from ``path`` or, without one, the default search;
        each file is loaded and declared once."""
        with self._lock:
            if path is None and self._default is not None:
                return self._default
            dll, found = find_and_load(self.stem, self.windows_bits, self.env_var,
                                       self.package_dir, path, self.prefix, self.names)
            key = os.path.realpath(found) if os.path.isfile(found) else found
            library = self._loaded.get(key)
            if library is None:
                library = Library(dll, found, self.prefix, self.names)
                self._loaded[key] = library
            if path is None:
                self._default = library
            return library
