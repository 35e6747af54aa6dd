"""Servo profiles: the user's JSON file that names the fields of a servo
model's memory (docs/servo-profiles.md in the project), and what a field's
bytes mean in its unit. The bus tools read the same files by the same rules."""

from __future__ import annotations

import json
import math
import os
import re
from typing import Any, Dict, Iterable, List, Mapping, Optional, Tuple, Union

from . import numbers

ROLES = ("id", "rate", "torque", "goal", "present")
_ADDRESS_END = 256
_FIELD_MEMBERS = {"name", "address", "width", "signed", "scale", "unit", "access", "description",
                  "values", "role"}
_TOP_MEMBERS = {"profile", "protocol", "description", "fields"}
_NAME = re.compile(r"[A-Za-z][A-Za-z0-9_-]*\Z")

Number = Union[int, float]


class ProfileError(ValueError):
    """A profile that does not follow the format, with what is wrong."""


class Field:
    """One field of a profile: where its bytes are and what they mean."""

    def __init__(self, name: str, address: int, width: int, *, signed: bool = False,
                 scale: Number = 1, unit: str = "", writable: bool = False,
                 description: str = "", values: Optional[Mapping[str, int]] = None,
                 role: Optional[str] = None) -> None:
        self.name = name
        self.address = address
        self.width = width
        self.signed = signed
        self.scale = scale
        self.unit = unit
        self.writable = writable
        self.description = description
        self.values: Dict[str, int] = dict(values or {})
        self.role = role

    def __repr__(self) -> str:
        return "<Field %s at 0x%02X, %d byte%s%s>" % (
            self.name, self.address, self.width, "" if self.width == 1 else "s",
            ", " + self.unit if self.unit else "")

    @property
    def end(self) -> int:
        """The address after the field's last byte."""
        return self.address + self.width

    @property
    def raw_range(self) -> Tuple[int, int]:
        """The lowest and highest raw number the field holds."""
        bits = 8 * self.width
        if self.signed:
            return -(1 << (bits - 1)), (1 << (bits - 1)) - 1
        return 0, (1 << bits) - 1

    def raw_of(self, data: bytes) -> int:
        """The raw number the field's bytes hold, low byte first."""
        if len(data) != self.width:
            raise ValueError("%s is %d bytes, not %d" % (self.name, self.width, len(data)))
        return int.from_bytes(data, "little", signed=self.signed)

    def value_of(self, raw: int) -> Number:
        """The raw number in the field's unit: an int where the scale is
        whole, else a float."""
        value = raw * self.scale
        return value if isinstance(value, int) else round(value, 9)

    def name_of(self, raw: int) -> Optional[str]:
        """The name the profile gives this raw number, if any."""
        for name, number in self.values.items():
            if number == raw:
                return name
        return None

    def text_of(self, raw: int) -> str:
        """For people: "-45.0 deg", "on (1)"."""
        name = self.name_of(raw)
        if name is not None:
            return "%s (%d)" % (name, raw)
        text = "%.*f" % (_decimals(self.scale), raw * self.scale)
        if text.lstrip("-0.") == "":
            text = text.lstrip("-")
        return text + (" " + self.unit if self.unit else "")

    def raw_for(self, value: Union[Number, str]) -> int:
        """The raw number for a value in the field's unit, or for one of its
        values' names; ValueError when it is no whole number of steps or does
        not fit the field."""
        if isinstance(value, str):
            if value in self.values:
                return self.values[value]
            names = ", ".join(self.values)
            raise ValueError("%s has no value named %r%s" % (
                self.name, value, "; its values: " + names if names else ""))
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise TypeError("a value of %s must be a number%s, not %s" % (
                self.name, " or a value's name" if self.values else "", type(value).__name__))
        if not math.isfinite(value):
            raise ValueError("%s cannot hold %r" % (self.name, value))
        steps = value / self.scale
        whole = round(steps)
        if abs(steps - whole) > 1e-6 * max(1.0, abs(steps)):
            raise ValueError("%s moves in steps of %s%s: %r is no whole number of them" % (
                self.name, "%.*f" % (_decimals(self.scale), self.scale),
                " " + self.unit if self.unit else "", value))
        low, high = self.raw_range
        if not low <= whole <= high:
            raise ValueError("%s holds %s to %s, not %r" % (
                self.name, self.text_of(low), self.text_of(high), value))
        return int(whole)

    def bytes_for(self, value: Union[Number, str]) -> bytes:
        """The field's bytes for a value in its unit or a value's name."""
        raw = self.raw_for(value)
        return (raw & ((1 << (8 * self.width)) - 1)).to_bytes(self.width, "little")


class Profile:
    """A servo profile: ``Profile.load(path)``, or ``Profile.from_dict`` for
    one already read. Its fields by name: ``profile["goal"]``, and by role:
    ``profile.role("present")``."""

    def __init__(self, name: str, fields: Iterable[Field], *, protocol: str = "",
                 description: str = "") -> None:
        self.name = name
        self.protocol = protocol
        self.description = description
        self.fields: List[Field] = sorted(fields, key=lambda f: f.address)

    def __repr__(self) -> str:
        return "<Profile %r, %d fields>" % (self.name, len(self.fields))

    def __getitem__(self, name: str) -> Field:
        for field in self.fields:
            if field.name == name:
                return field
        raise KeyError("the profile %r has no field %r; its fields: %s"
                       % (self.name, name, ", ".join(f.name for f in self.fields)))

    def __contains__(self, name: object) -> bool:
        return any(field.name == name for field in self.fields)

    def role(self, role: str) -> Optional[Field]:
        """The field with this role (id, rate, torque, goal, present), if any."""
        if role not in ROLES:
            raise ValueError("a role is one of %s, not %r" % (", ".join(ROLES), role))
        return next((field for field in self.fields if field.role == role), None)

    @classmethod
    def load(cls, path: Union[str, "os.PathLike[str]"]) -> "Profile":
        """The profile in a JSON file; ProfileError (a ValueError) naming the
        file and what is wrong with it."""
        try:
            with open(path, encoding="utf-8") as f:
                top = json.load(f)
        except json.JSONDecodeError as error:
            raise ProfileError("%s: not valid JSON (%s)" % (os.fspath(path), error)) from None
        try:
            return cls.from_dict(top)
        except ProfileError as error:
            raise ProfileError("%s: %s" % (os.fspath(path), error)) from None

    @classmethod
    def from_dict(cls, top: Any) -> "Profile":
        """The profile that a JSON object already read describes;
        ProfileError for one that breaks the format."""
        if not isinstance(top, dict):
            raise ProfileError('a profile is a JSON object with "profile" and "fields"')
        _refuse_unknown(top, _TOP_MEMBERS, "the profile")
        name = _text(top, "profile", "the profile", required=True)
        protocol = _text(top, "protocol", "the profile")
        if protocol not in ("", "rs", "b3m"):
            raise ProfileError('protocol must be "rs" or "b3m", not %r' % protocol)
        listed = top.get("fields")
        if "fields" not in top:
            raise ProfileError('the profile: "fields" is missing')
        if not isinstance(listed, list) or not listed:
            raise ProfileError('"fields" must list at least one field')
        fields = [_field_of(entry, index) for index, entry in enumerate(listed)]
        names, roles = set(), set()
        for field in fields:
            if field.name in names:
                raise ProfileError("two fields are named %r" % field.name)
            names.add(field.name)
            if field.role is not None:
                if field.role in roles:
                    raise ProfileError("two fields have the role %s" % field.role)
                roles.add(field.role)
        profile = cls(name, fields, protocol=protocol,
                      description=_text(top, "description", "the profile"))
        for before, field in zip(profile.fields, profile.fields[1:]):
            if field.address < before.end:
                raise ProfileError("fields %r and %r overlap at address %d"
                                   % (before.name, field.name, field.address))
        return profile


def load_profile(profile: Union[Profile, str, "os.PathLike[str]"]) -> Profile:
    """A Profile as it is, or loaded from its file."""
    return profile if isinstance(profile, Profile) else Profile.load(profile)


def _decimals(scale: Number) -> int:
    for digits in range(6):
        steps = scale * 10 ** digits
        if abs(steps - round(steps)) < 1e-9 * max(1.0, steps):
            return digits
    return 6


def _refuse_unknown(obj: dict, known: set, where: str) -> None:
    # A member the format does not know is most likely a misspelt one: it is
    # refused so that it does not silently fall back to a default.
    for key in obj:
        if key not in known:
            raise ProfileError('%s: unknown member "%s"' % (where, key))


def _text(obj: dict, key: str, where: str, required: bool = False) -> str:
    if key not in obj:
        if required:
            raise ProfileError('%s: "%s" is missing' % (where, key))
        return ""
    if not isinstance(obj[key], str):
        raise ProfileError('%s: "%s" must be a string' % (where, key))
    return obj[key]


def _whole(value: Any, what: str) -> int:
    if isinstance(value, int) and not isinstance(value, bool):
        return value
    number = numbers.whole(value, signed=True) if isinstance(value, str) else None
    if number is not None:
        return number
    raise ProfileError('%s must be a whole number, such as 34 or "0x22"' % what)


def _field_of(obj: Any, index: int) -> Field:
    where = "field %d" % (index + 1)
    if not isinstance(obj, dict):
        raise ProfileError("%s must be an object" % where)
    name = _text(obj, "name", where, required=True)
    if not _NAME.match(name):
        raise ProfileError('%s: the name "%s" must start with a letter and hold only letters, '
                           "digits, _ and -" % (where, name))
    where = 'field "%s"' % name
    _refuse_unknown(obj, _FIELD_MEMBERS, where)
    if "address" not in obj:
        raise ProfileError('%s: "address" is missing' % where)
    address = _whole(obj["address"], where + ": address")
    if not 0 <= address < _ADDRESS_END:
        raise ProfileError("%s: address must be from 0 to 255, not %d" % (where, address))
    if "width" not in obj:
        raise ProfileError('%s: "width" is missing' % where)
    width = obj["width"]
    if isinstance(width, bool) or width not in (1, 2, 4):
        raise ProfileError("%s: width must be 1, 2 or 4 bytes" % where)
    if address + width > _ADDRESS_END:
        raise ProfileError("%s: %d bytes from %d run past address 255" % (where, width, address))
    signed = obj.get("signed", False)
    if not isinstance(signed, bool):
        raise ProfileError("%s: signed must be true or false" % where)
    scale = obj.get("scale", 1)
    if (isinstance(scale, bool) or not isinstance(scale, (int, float)) or not scale > 0
            or not math.isfinite(scale)):
        raise ProfileError("%s: scale must be a number above 0" % where)
    access = _text(obj, "access", where, required=True)
    if access not in ("read-only", "writable"):
        raise ProfileError('%s: access must be "read-only" or "writable", not "%s"'
                           % (where, access))
    field = Field(name, address, width, signed=signed, scale=scale,
                  unit=_text(obj, "unit", where), writable=access == "writable",
                  description=_text(obj, "description", where))
    values = obj.get("values", {})
    if not isinstance(values, dict):
        raise ProfileError("%s: values must map names to raw numbers" % where)
    low, high = field.raw_range
    for value_name, raw in values.items():
        if not value_name:
            raise ProfileError("%s: a value's name may not be empty" % where)
        if isinstance(raw, bool) or not isinstance(raw, int):
            raise ProfileError('%s: value "%s" must be a whole raw number' % (where, value_name))
        if not low <= raw <= high:
            raise ProfileError('%s: value "%s" is %d, which the field cannot hold'
                               % (where, value_name, raw))
    field.values = dict(values)
    role = _text(obj, "role", where) or None
    if role is not None and role not in ROLES:
        raise ProfileError('%s: role must be id, rate, torque, goal or present, not "%s"'
                           % (where, role))
    if role in ("id", "rate") and not field.writable:
        raise ProfileError("%s: a field with the role %s must be writable" % (where, role))
    if role == "id" and (width != 1 or signed):
        raise ProfileError("%s: the id field must be one unsigned byte" % where)
    field.role = role
    return field
