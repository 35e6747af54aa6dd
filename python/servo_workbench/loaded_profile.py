"""The servo profile the user loaded: a file picked in the page, sent here
and checked by the package's own rules before anything uses it. Every tab
shares it, as they share the port. It names the fields the memory view
shows in their units, the fields a plot or the servo table reads, and the
fields a restore may write."""

from __future__ import annotations

import threading
from typing import Any, Dict, List, Optional

from _servo_bus import numbers
from _servo_bus.profile import Field, Profile, ProfileError

from .arguments import BadRequest


def field_json(field: Field) -> Dict[str, Any]:
    low, high = field.raw_range
    return {"name": field.name, "address": field.address, "width": field.width,
            "signed": field.signed, "scale": field.scale, "unit": field.unit,
            "writable": field.writable, "description": field.description,
            "values": field.values, "role": field.role,
            "lowest": field.value_of(low), "highest": field.value_of(high)}


def reading(field: Field, data: bytes) -> Dict[str, Any]:
    """A field's bytes, as the page shows them: raw, in its unit, in words."""
    raw = field.raw_of(data)
    return {"name": field.name, "raw": raw, "value": field.value_of(raw),
            "text": field.text_of(raw)}


class LoadedProfile:
    def __init__(self) -> None:
        self._lock = threading.Lock()
        self.profile: Optional[Profile] = None
        self.file_name = ""

    def load(self, document: Any, file_name: str, protocol: str) -> Profile:
        """Checks and keeps a profile; BadRequest says what is wrong with
        it, and the one loaded before stays."""
        try:
            profile = Profile.from_dict(document)
        except ProfileError as error:
            raise BadRequest("%s: %s" % (file_name or "the profile", error)) from None
        self.check_protocol(profile, protocol)
        with self._lock:
            self.profile, self.file_name = profile, file_name
        return profile

    @staticmethod
    def check_protocol(profile: Profile, protocol: str) -> None:
        if profile.protocol and protocol and profile.protocol != protocol:
            raise BadRequest("the profile %r is for %s servos, and the port speaks %s"
                             % (profile.name, profile.protocol.upper(), protocol.upper()))

    def clear(self) -> None:
        with self._lock:
            self.profile, self.file_name = None, ""

    def get(self) -> Optional[Profile]:
        with self._lock:
            return self.profile

    def need(self) -> Profile:
        profile = self.get()
        if profile is None:
            raise BadRequest("no profile is loaded: load one first")
        return profile

    def field(self, name: Any) -> Field:
        profile = self.need()
        if not isinstance(name, str) or name not in profile:
            raise BadRequest("the profile %r has no field %r; its fields: %s"
                             % (profile.name, name, ", ".join(f.name for f in profile.fields)))
        return profile[name]

    def state(self) -> Optional[Dict[str, Any]]:
        profile = self.get()
        if profile is None:
            return None
        return {"name": profile.name, "file": self.file_name, "protocol": profile.protocol,
                "description": profile.description,
                "fields": [field_json(field) for field in profile.fields]}

    def readings(self, address: int, data: bytes) -> List[Dict[str, Any]]:
        """Every field wholly inside ``data``, read from ``address``."""
        profile = self.get()
        if profile is None:
            return []
        end = address + len(data)
        return [reading(field, data[field.address - address:field.end - address])
                for field in profile.fields if address <= field.address and field.end <= end]

    def raw_for(self, field: Field, value: Any) -> bytes:
        """A value in the field's unit, or one of its values' names, as the
        field's bytes; BadRequest, in the field's words, before anything is
        sent or asked."""
        if not field.writable:
            raise BadRequest("%s is read-only" % field.name)
        if isinstance(value, str) and value not in field.values:
            # By the bus tools' rule, so that what the workbench writes for a
            # text is what rs-bus or b3m-bus would write for it.
            number = numbers.in_unit(value)
            if number is None:
                raise BadRequest("%s takes a number in %s%s, not %r" % (
                    field.name, field.unit or "its steps",
                    " or one of " + ", ".join(field.values) if field.values else "",
                    value))
            value = number
        try:
            return field.bytes_for(value)
        except (TypeError, ValueError) as error:
            raise BadRequest(str(error)) from None
