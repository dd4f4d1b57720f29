#!/usr/bin/env python3
"""Packs an office extension of the add-in server: the libraries given, the component
description, the configuration (the Tools menu item captioned by string 4003 of the resource
script, the tool-bar button "Quillon Vellix", the protocol handler of the command) and the
button face as PNG, drawn from the face bitmap."""
import argparse
import os
import re
import struct
import zipfile
import zlib
from xml.sax.saxutils import escape

BUILDS = {
    'Doc': dict(server='VellixDocCOM', prog_id='VellixAddin50.ComAddinWord',
                url='vnd.quillon.vellix.word:Send', module='com.sun.star.text.TextDocument'),
    'Sheet': dict(server='VellixSheetCOM', prog_id='VellixAddin50.ComAddinExcel',
                  url='vnd.quillon.vellix.excel:Send', module='com.sun.star.sheet.SpreadsheetDocument'),
}
FRIENDLY = 'Quillon Vellix Addin'
BUTTON = 'Quillon Vellix'


def caption(script):
    with open(script, encoding='utf-8') as f:
        for line in f:
            m = re.match(r'\s*4003\s+"(.*)"\s*$', line)
            if m and m.group(1).strip():
                return m.group(1).strip()
    return BUTTON


def png_of_bmp(path):
    """The 8-bit face with its light grey as transparency."""
    data = open(path, 'rb').read()
    offset, = struct.unpack_from('<I', data, 10)
    size, width, height, _, bits = struct.unpack_from('<IiiHH', data, 14)
    if bits != 8:
        raise SystemExit('face: 8 bits per pixel expected')
    table = data[14 + size:offset]
    stride = (width + 3) & ~3
    raw = b''
    for y in range(abs(height)):
        src = y if height < 0 else abs(height) - 1 - y
        row = data[offset + src * stride: offset + src * stride + width]
        raw += b'\0'
        for i in row:
            b, g, r = table[4 * i], table[4 * i + 1], table[4 * i + 2]
            raw += bytes((r, g, b, 0 if (r, g, b) == (0xC0, 0xC0, 0xC0) else 255))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, abs(height), 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def addons(b, title):
    url, module, ident = b['url'], b['module'], b['prog_id']
    title = escape(title)
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<oor:component-data xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" oor:name="Addons" oor:package="org.openoffice.Office">
 <node oor:name="AddonUI">
  <node oor:name="OfficeMenuBarMerging">
   <node oor:name="{ident}" oor:op="replace">
    <node oor:name="Tools" oor:op="replace">
     <prop oor:name="MergePoint"><value>.uno:ToolsMenu\\.uno:MacrosMenu</value></prop>
     <prop oor:name="MergeCommand"><value>AddBefore</value></prop>
     <prop oor:name="MergeFallback"><value>AddPath</value></prop>
     <prop oor:name="MergeContext"><value>{module}</value></prop>
     <node oor:name="MenuItems">
      <node oor:name="m1" oor:op="replace">
       <prop oor:name="URL"><value>private:separator</value></prop>
      </node>
      <node oor:name="m2" oor:op="replace">
       <prop oor:name="URL"><value>{url}</value></prop>
       <prop oor:name="Title"><value>{title}</value></prop>
       <prop oor:name="Target"><value>_self</value></prop>
      </node>
     </node>
    </node>
   </node>
  </node>
  <node oor:name="OfficeToolBar">
   <node oor:name="{ident}" oor:op="replace">
    <prop oor:name="Title"><value>{BUTTON}</value></prop>
    <node oor:name="b1" oor:op="replace">
     <prop oor:name="URL"><value>{url}</value></prop>
     <prop oor:name="Title"><value>{BUTTON}</value></prop>
     <prop oor:name="Target"><value>_self</value></prop>
     <prop oor:name="Context"><value>{module}</value></prop>
    </node>
   </node>
  </node>
  <node oor:name="Images">
   <node oor:name="{ident}.face" oor:op="replace">
    <prop oor:name="URL"><value>{url}</value></prop>
    <node oor:name="UserDefinedImages">
     <prop oor:name="ImageSmallURL"><value>%origin%/face.png</value></prop>
     <prop oor:name="ImageBigURL"><value>%origin%/face.png</value></prop>
    </node>
   </node>
  </node>
 </node>
</oor:component-data>
'''


def handler(b):
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<oor:component-data xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" oor:name="ProtocolHandler" oor:package="org.openoffice.Office">
 <node oor:name="HandlerSet">
  <node oor:name="vx.comserver.{b['server']}" oor:op="replace">
   <prop oor:name="Protocols" oor:type="oor:string-list"><value>{b['url'].split(':')[0]}:*</value></prop>
  </node>
 </node>
</oor:component-data>
'''


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--build', choices=BUILDS, required=True)
    p.add_argument('--strings', required=True)
    p.add_argument('--face', required=True)
    p.add_argument('--out', required=True)
    p.add_argument('files', nargs='+')
    a = p.parse_args()
    b = BUILDS[a.build]
    server = b['server']
    components = f'''<?xml version="1.0" encoding="UTF-8"?>
<components xmlns="http://openoffice.org/2010/uno-components">
 <component loader="com.sun.star.loader.SharedLibrary" uri="lib{server}.so">
  <implementation name="vx.comserver.{server}">
   <service name="com.sun.star.frame.ProtocolHandler"/>
  </implementation>
 </component>
</components>
'''
    manifest = f'''<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="http://openoffice.org/2001/manifest">
 <manifest:file-entry manifest:media-type="application/vnd.sun.star.uno-components" manifest:full-path="{server}.components"/>
 <manifest:file-entry manifest:media-type="application/vnd.sun.star.configuration-data" manifest:full-path="ProtocolHandler.xcu"/>
 <manifest:file-entry manifest:media-type="application/vnd.sun.star.configuration-data" manifest:full-path="Addons.xcu"/>
</manifest:manifest>
'''
    description = f'''<?xml version="1.0" encoding="UTF-8"?>
<description xmlns="http://openoffice.org/extensions/description/2006" xmlns:xlink="http://www.w3.org/1999/xlink">
 <identifier value="{b['prog_id']}"/>
 <version value="5.0"/>
 <display-name><name lang="en">{FRIENDLY}</name></display-name>
</description>
'''
    tmp = a.out + '.tmp'
    with zipfile.ZipFile(tmp, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('META-INF/manifest.xml', manifest)
        z.writestr('description.xml', description)
        z.writestr(f'{server}.components', components)
        z.writestr('ProtocolHandler.xcu', handler(b))
        z.writestr('Addons.xcu', addons(b, caption(a.strings)))
        z.writestr('face.png', png_of_bmp(a.face))
        for f in a.files:
            info = zipfile.ZipInfo(os.path.basename(f))
            info.external_attr = (0o100755 if os.access(f, os.X_OK) else 0o100644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(f, 'rb') as src:
                z.writestr(info, src.read())
    os.replace(tmp, a.out)


if __name__ == '__main__':
    main()
