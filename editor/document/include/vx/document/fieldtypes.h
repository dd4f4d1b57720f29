// The use masks by which a label object states the database field types it accepts (its answer
// to VxQuery::FieldTypes, tested by IsFieldTypeAllowed). Each class of field types needs every
// bit of its mask; the classes build on each other, so a text object takes numbers too.
#pragma once
#include "vx/base/types.h"

// The bits the masks combine.
constexpr DWORD VX_FIELD_BIT_USABLE = 0x40000;    // every mask that takes a field at all
constexpr DWORD VX_FIELD_BITS_NUMBER = 0x6E;      // integers, reals, decimal, numeric
constexpr DWORD VX_FIELD_BITS_TEXT = 0x291;       // currency, dates, boolean, short text
constexpr DWORD VX_FIELD_BITS_LONG_TEXT = 0x800;  // long text
constexpr DWORD VX_FIELD_BITS_PICTURE = 0x400;    // binary values (pictures)

// The masks: what a field of each class needs, and what objects answer.
constexpr DWORD VX_FIELDS_NUMBER = VX_FIELD_BIT_USABLE | VX_FIELD_BITS_NUMBER;
// Also the mask of an object that is not bound to a field.
constexpr DWORD VX_FIELDS_TEXT = VX_FIELDS_NUMBER | VX_FIELD_BITS_TEXT;
constexpr DWORD VX_FIELDS_LONG_TEXT = VX_FIELDS_TEXT | VX_FIELD_BITS_LONG_TEXT;
constexpr DWORD VX_FIELDS_PICTURE = VX_FIELD_BITS_PICTURE;
// Every class: text, long text, numbers and pictures.
constexpr DWORD VX_FIELDS_ALL = VX_FIELDS_LONG_TEXT | VX_FIELD_BITS_PICTURE;

// The values label files and other programs already hold.
static_assert(VX_FIELDS_NUMBER == 0x4006E && VX_FIELDS_TEXT == 0x402FF && VX_FIELDS_LONG_TEXT == 0x40AFF &&
              VX_FIELDS_ALL == 0x40EFF);
