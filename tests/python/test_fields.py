"""A servo's memory by the fields of its profile, and one value read from
many servos, each servo's result or error, on a virtual bus of each
protocol."""

import json
import time

import pytest

from _servo_bus.profile import Profile, ProfileError

PROFILE = {
    "profile": "test servo",
    "fields": [
        {"name": "torque", "address": "0x20", "width": 1, "access": "writable", "role": "torque",
         "values": {"free": 0, "on": 1}},
        {"name": "goal", "address": "0x22", "width": 2, "signed": True, "scale": 0.1,
         "unit": "deg", "access": "writable", "role": "goal"},
        {"name": "position", "address": "0x60", "width": 2, "signed": True, "scale": 0.1,
         "unit": "deg", "access": "read-only", "role": "present"},
        {"name": "voltage", "address": 104, "width": 2, "scale": 0.001, "unit": "V",
         "access": "read-only"},
        {"name": "rate", "address": "0x14", "width": 4, "unit": "baud", "access": "writable",
         "role": "rate"},
    ],
}
# Servo 1 stands at -90.0 deg with 11.824 V.
PRESETS = ("--memory", "1:0x60=0x7C,0xFC", "--memory", "1:0x68=0x30,0x2E")


@pytest.fixture
def profile():
    return Profile.from_dict(PROFILE)


def test_fields_read_in_their_units(open_bus, profile, tmp_path):
    port = open_bus("--id", "1", *PRESETS)
    assert port.read_field(1, profile, "position") == pytest.approx(-90.0)
    assert port.read_field(1, profile, "voltage") == pytest.approx(11.824)
    assert port.read_field(1, profile, "torque") == 0
    # A profile may be given by its file's path.
    path = tmp_path / "servo.json"
    path.write_text(json.dumps(PROFILE))
    assert port.read_field(1, str(path), "position") == pytest.approx(-90.0)
    assert profile["torque"].text_of(1) == "on (1)"
    assert profile.role("present") is profile["position"]


@pytest.mark.parametrize("name, value, address, data", [
    ("goal", -12.5, 0x22, b"\x83\xff"),
    ("goal", 90, 0x22, b"\x84\x03"),
    ("torque", "on", 0x20, b"\x01"),
    ("rate", 1000000, 0x14, b"\x40\x42\x0f\x00"),
])
def test_a_value_in_the_fields_unit_lands_as_its_raw_bytes(open_bus, profile, name, value,
                                                           address, data):
    port = open_bus("--id", "1")
    port.write_field(1, profile, name, value)
    assert port.read(1, address, len(data)) == data
    assert port.read_field(1, profile, name) == pytest.approx(profile[name].raw_for(value)
                                                              * profile[name].scale)


@pytest.mark.parametrize("name, value, error, message", [
    ("goal", 12.55, ValueError, "goal moves in steps of 0.1 deg: 12.55 is no whole number"),
    ("goal", 3276.8, ValueError, "goal holds -3276.8 deg to 3276.7 deg, not 3276.8"),
    ("goal", "up", ValueError, "goal has no value named 'up'"),
    ("torque", None, TypeError, "must be a number or a value's name"),
    ("position", 1, ValueError, "the field position is read-only"),
    ("speed", 1, KeyError, "has no field 'speed'; its fields: rate, torque, goal"),
])
def test_values_that_do_not_fit_the_field_are_refused_before_sending(open_bus, profile, name,
                                                                     value, error, message):
    port = open_bus("--id", "1", "--memory", "1:0x22=0xC2,0x01")
    with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")):
        port.write_field(1, profile, name, value)
    assert port.read(1, 0x20, 4) == b"\x00\x00\xc2\x01"


@pytest.mark.parametrize("change, message", [
    (lambda p: p["fields"][1].update(sclae=1), 'field "goal": unknown member "sclae"'),
    (lambda p: p["fields"][0].update(width=4), "fields 'torque' and 'goal' overlap at address 34"),
    (lambda p: p["fields"][0].update(role="goal"), "two fields have the role goal"),
    (lambda p: p["fields"][4].update(access="read-only"),
     "a field with the role rate must be writable"),
    (lambda p: p["fields"][3].update(address=255), "2 bytes from 255 run past address 255"),
    (lambda p: p.update(fields=[]), '"fields" must list at least one field'),
])
def test_profiles_that_say_something_wrong_are_refused_with_the_file_and_reason(
        tmp_path, change, message):
    broken = json.loads(json.dumps(PROFILE))
    change(broken)
    path = tmp_path / "servo.json"
    path.write_text(json.dumps(broken))
    with pytest.raises(ProfileError) as raised:
        Profile.load(path)
    assert str(raised.value).startswith(str(path))
    assert message in str(raised.value)


def test_a_profile_of_the_other_protocol_is_refused(open_bus, protocol):
    port = open_bus("--id", "1")
    other = dict(PROFILE, protocol="rs" if protocol == "b3m" else "b3m")
    with pytest.raises(ValueError, match="is for .* servos, not %s" % protocol):
        port.read_field(1, Profile.from_dict(other), "goal")


def test_read_many_gives_each_servo_its_value_or_error(open_bus, module, profile):
    # 1 and 2 answer, 3 hears and is silent, 4 is not there.
    port = open_bus("--id", "1", "--id", "2", "--id", "3", "--fault", "3:silent",
                    "--memory", "2:0x60=0x10,0x27", *PRESETS)
    started = time.monotonic()
    results = port.read_many([1, 3, 2, 4], 0x60, 2, timeout_ms=20)
    elapsed = time.monotonic() - started
    assert list(results) == [1, 3, 2, 4]
    assert (results[1], results[2]) == (b"\x7c\xfc", b"\x10\x27")
    assert all(isinstance(results[servo], module.ServoTimeout) for servo in (3, 4))
    # The two dead servos cost their 20 ms each, not the port's 100.
    assert 0.04 <= elapsed < 0.2, elapsed

    values = port.read_field_many([1, 2, 3], profile, "position", timeout_ms=20)
    assert values[1] == pytest.approx(-90.0) and values[2] == pytest.approx(1000.0)
    assert isinstance(values[3], module.ServoTimeout)


def test_read_many_raises_what_is_the_ports_not_a_servos(open_bus, module):
    port = open_bus("--id", "1")
    with pytest.raises(ValueError, match="each servo ID once"):
        port.read_many([1, 1], 0x60, 2)
    with pytest.raises(ValueError, match="from 0 to 255"):
        port.read_many([1, 256], 0x60, 2)
    port.close()
    with pytest.raises(module.PortClosedError):
        port.read_many([1, 2], 0x60, 2)
