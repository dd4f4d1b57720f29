# Draws the frame's tool bar bitmaps (our own drawings): python3 frame_bitmaps.py
import struct, math
GREY=(192,192,192)
def bmp(path, w, h, px):
    row=(w*3+3)&~3
    data=b''
    for y in range(h-1,-1,-1):
        r=b''.join(struct.pack('BBB',*px[y][x][::-1]) for x in range(w))
        data+=r+b'\0'*(row-w*3)
    hdr=struct.pack('<2sIHHI',b'BM',54+len(data),0,0,54)+struct.pack('<IiiHHIIiiII',40,w,h,1,24,0,len(data),2835,2835,0,0)
    open(path,'wb').write(hdr+data)
def strip(path, cell, h, shapes):
    w=cell*len(shapes)
    px=[[GREY]*w for _ in range(h)]
    for i,f in enumerate(shapes):
        for y in range(h):
            for x in range(cell):
                c=f(x,y,cell,h)
                if c: px[y][i*cell+x]=c
    bmp(path,w,h,px)
INK=(40,40,40); BLUE=(30,80,170); RED=(180,40,40); GREEN=(40,130,60); YEL=(230,180,30)
def rect(x0,y0,x1,y1,c,fill=None):
    def f(x,y,w,h):
        if x0<=x<=x1 and y0<=y<=y1:
            if x in(x0,x1) or y in(y0,y1): return c
            return fill
    return f
def ell(c,fill=None):
    def f(x,y,w,h):
        cx,cy=(w-1)/2,(h-1)/2; rx,ry=w/2-2,h/2-3
        d=((x-cx)/rx)**2+((y-cy)/ry)**2
        if abs(d-1)<0.22: return c
        if d<1: return fill
    return f
def line(c,slope=1):
    def f(x,y,w,h):
        t=y if slope>0 else h-1-y
        if 2<=x<=w-3 and abs(x-t)<=0.6: return c
    return f
def curve(c):
    def f(x,y,w,h):
        yy=h/2+math.sin(x/w*2*math.pi)*(h/3)
        if 2<=x<=w-3 and abs(y-yy)<0.8: return c
    return f
def letter(c):
    def f(x,y,w,h):
        if (x==w//2 and 3<=y<=h-3) or (y==3 and 3<=x<=w-4): return c
    return f
def vletter(c):
    def f(x,y,w,h):
        if (y==h//2 and 3<=x<=w-3) or (x==3 and 3<=y<=h-4): return c
    return f
def arrow(c):
    def f(x,y,w,h):
        if 3<=y<=h-4 and 4<=x<=4+(y-3)//1 and x<=w-4: return c
    return f
def poly(c):
    def f(x,y,w,h):
        if (y==h-4 and 3<=x<=w-4) or abs(x-(w//2)-(y-3)*0.5)<0.6 and 3<=y<=h-4 or abs(x-(w//2)+(y-3)*0.5)<0.6 and 3<=y<=h-4: return c
    return f
def comb(*fs):
    def f(x,y,w,h):
        for g in fs:
            c=g(x,y,w,h)
            if c: return c
    return f
def page(c=INK,fill=(255,255,255)): return rect(3,1,12,13,c,fill)
def grid(c):
    def f(x,y,w,h):
        if 2<=x<=w-3 and 3<=y<=h-4 and (x in(2,w//2,w-3) or y in(3,h//2,h-4)): return c
    return f
import os
d=os.path.dirname(os.path.abspath(__file__))+'/'
S16=16
strip(d+'stdbar.bmp',16,15,[page(),comb(rect(1,4,14,12,INK,YEL)),comb(rect(2,2,13,13,BLUE,(200,210,240))),comb(rect(2,5,13,11,INK,(220,220,220)),rect(4,1,11,5,INK,(255,255,255))),line(RED),comb(rect(5,3,11,12,INK,(255,255,255)),rect(3,1,9,10,INK,(255,255,255))),comb(rect(3,3,12,13,INK,(255,255,255)),rect(5,1,10,4,INK,YEL)),curve(BLUE),curve(GREEN),ell(INK),ell(BLUE,(200,210,240))])
strip(d+'childbar.bmp',19,19,[arrow(INK),letter(BLUE),line(INK),rect(3,4,15,14,INK,(220,230,255)),grid(INK),rect(3,3,15,15,GREEN,(230,245,230)),line(RED,-1),rect(5,3,13,15,INK,(255,255,255)),comb(rect(3,4,15,14,INK,YEL)),curve(BLUE),curve(GREEN),rect(2,2,16,16,BLUE)])
strip(d+'textgroup.bmp',19,19,[letter(BLUE),vletter(BLUE),curve(RED)])
strip(d+'linegroup.bmp',19,19,[line(INK),curve(INK)])
strip(d+'shapegroup.bmp',19,19,[rect(3,4,15,14,INK,(220,230,255)),comb(rect(4,4,14,14,INK,(220,230,255))),ell(INK,(220,230,255)),poly(INK),rect(2,2,16,16,GREEN)])
