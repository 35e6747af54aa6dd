"""The C host program of docs/c-host.md and its CMake project, as a user copies them
from there into host/host.c and host/CMakeLists.txt."""
import re
from pathlib import Path


def readme_block(readme, language, must_contain):
    """The document's first fenced block of a language that holds a given text."""
    for block in re.findall(rf"^```{language}\n(.*?)^```", readme, re.M | re.S):
        if must_contain in block:
            return block
    raise SystemExit(f"no ```{language} block with {must_contain!r} in the document")


def write_host(readme_path, folder):
    """host.c and CMakeLists.txt from the document, in folder (made here)."""
    readme = Path(readme_path).read_text()
    folder = Path(folder)
    folder.mkdir()
    (folder / "host.c").write_text(readme_block(readme, "c", "RS_OpenPort"))
    (folder / "CMakeLists.txt").write_text(readme_block(readme, "cmake", "find_package(kovent"))
    return folder
