"""Each family's rates: the package's copy is the tools' own list, the
default is what a Port opens at, and a rate list is read as the tools read
it."""

import re
from pathlib import Path

import pytest

import dunmere
import kovent
from _servo_bus import rates

HEADER = Path(__file__).resolve().parents[2] / "protocols" / "line_rates.h"


def header_lists():
    text = HEADER.read_text().replace("\\\n", " ")
    found = {}
    for name, value in re.findall(r"#define LINE_RATES_(\w+) +([0-9, ]+)\n", text):
        found[name] = tuple(int(part) for part in value.split(","))
    return found


@pytest.mark.parametrize("family", ["RS", "B3M"])
def test_the_copy_is_the_tools_list(family):
    lists = header_lists()
    copy = getattr(rates, family)
    assert (copy.default,) == lists[family + "_DEFAULT"]
    assert copy.common == lists[family + "_COMMON"]
    assert copy.all == lists[family + "_ALL"]


@pytest.mark.parametrize("copy", [rates.RS, rates.B3M], ids=["RS", "B3M"])
def test_each_list_rises_and_all_holds_the_others(copy):
    for listed in (copy.common, copy.all):
        assert list(listed) == sorted(set(listed))
    assert set(copy.common) <= set(copy.all) and copy.default in copy.common


def test_the_modules_name_their_family():
    assert (kovent.RATES, dunmere.RATES) == (rates.RS, rates.B3M)
    assert 1000000 in kovent.RATES.common and dunmere.RATES.default == 1500000
    assert rates.BY_PROTOCOL == {"rs": rates.RS, "b3m": rates.B3M}


@pytest.mark.parametrize("given, wanted", [
    ("common", list(rates.RS.common)),
    (" All ", list(rates.RS.all)),
    ("115200", [115200]),
    ("9600,115200,9600", [9600, 115200]),
    ("9600, 1000000", [9600, 1000000]),
    (57600, [57600]),
    ([9600, "19200", 9600], [9600, 19200]),
])
def test_a_rate_list_as_a_user_writes_it(given, wanted):
    assert rates.RS.parse(given) == wanted


@pytest.mark.parametrize("given, message", [
    (None, "not None"), ("", "not ''"), ("fast", "not 'fast'"), ("9600,,115200", "not ''"),
    ("-9600", "not '-9600'"), (0, "from 1 to"), ([True], "not True"), ([], "whole numbers"),
    ("1.5e6", "not '1.5e6'"),
])
def test_a_rate_list_that_is_none_says_what_is_taken(given, message):
    with pytest.raises((ValueError, TypeError)) as caught:
        rates.B3M.parse(given)
    assert message in str(caught.value)
    if isinstance(caught.value, ValueError) and "from 1 to" not in message:
        assert '"common"' in str(caught.value) and "B3M" in str(caught.value)


def test_a_port_given_no_rate_opens_at_its_familys_default(buses, module, protocol):
    with module.Port(buses.start(protocol, "--id", "1")) as port:
        assert port.baudrate == module.RATES.default
        assert port.ping(1)
