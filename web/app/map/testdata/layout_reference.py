# A second, independent implementation of the map layout in Python, written from the layout rules
# rather than from the TypeScript, that produced layout.expected.json. Where the two disagree, one
# of them is wrong. Usage: python3 layout_reference.py snapshot.json > layout.expected.json
import json, math, sys
M=0xffffffff
def h32(s):
    h=0x811c9dc5
    units=s.encode('utf-16-le')
    for i in range(0,len(units),2):
        u=units[i]|(units[i+1]<<8)
        h^=u; h=(h*0x01000193)&M
    return h
def imul(a,b): 
    r=(a&M)*(b&M)&M
    return r
def mul32(seed):
    st=[seed&M]
    def nxt():
        st[0]=(st[0]+0x6D2B79F5)&M
        t=st[0]
        t=imul(t^(t>>15), t|1)
        t^=(t+imul(t^(t>>7), t|61))&M
        return ((t^(t>>14))&M)/4294967296
    return nxt
def f1(v): 
    s='%.1f'%v
    return s
def pr(p): return f1(p[0])+' '+f1(p[1])
def qp(p0,p1,p2,t):
    u=1-t; return (u*u*p0[0]+2*u*t*p1[0]+t*t*p2[0], u*u*p0[1]+2*u*t*p1[1]+t*t*p2[1])
def qa(p0,p1,p2,t):
    u=1-t; return math.atan2(2*u*(p1[1]-p0[1])+2*t*(p2[1]-p1[1]), 2*u*(p1[0]-p0[0])+2*t*(p2[0]-p1[0]))
def xat(line,y):
    for i in range(1,len(line)):
        if line[i][1]<=y:
            lo,hi=line[i-1],line[i]; dy=(hi[1]-lo[1]) or 1
            return lo[0]+(y-lo[1])/dy*(hi[0]-lo[0])
    return line[-1][0]
def statuses(root):
    out={}
    def w(n):
        if n.get('status') in ('done','progress','planned'): out[n['path']]=n['status']
        for c in n['children']: w(c)
    w(root); return out
def st(S,commit,p):
    if p in S: return S[p]
    r=(h32(commit+'/'+p)%1000)/1000
    return 'done' if r<0.58 else 'progress' if r<0.83 else 'planned'
def arch(s):
    seed=h32(s['meta']['seed']) if s.get('meta') and s['meta'].get('seed') else h32(s['commit']+'|'+s['project']+'|arch')
    r=mul32(seed); S=statuses(s['tree'])
    A=432.4+(24*r()-12); B=16*r()-8
    C=[(432.4+(A-432.4)*(i/16)+math.sin(i/16*math.pi)*B, 714-463.2*(i/16)) for i in range(17)]
    L=[];R=[]
    for i in range(17):
        a=C[max(0,i-1)]; b=C[min(16,i+1)]
        dx=b[0]-a[0]; dy=b[1]-a[1]; ln=math.hypot(dx,dy) or 1; dx/=ln; dy/=ln
        w=(30-(i/16)*17)/2
        L.append((C[i][0]-dy*w, C[i][1]+dx*w)); R.append((C[i][0]+dy*w, C[i][1]-dx*w))
    trunk='M '+' L '.join(pr(p) for p in L+R[::-1])+' Z'
    dirs=[c for c in s['tree']['children'] if c['type']=='dir']
    D=len(dirs); step=D/8 if D>8 else 1
    taken=[]; k=0.0
    while len(taken)<8 and int(math.floor(k))<D:
        taken.append(dirs[int(math.floor(k))]); k+=step
    n=len(taken); dl=min(280,max(90,1500/max(1,n)))
    br=[];lv=[]
    for j,fo in enumerate(taken):
        a=640-343.2*(0.5 if n==1 else j/(n-1)); o=xat(C,a); sg=-1 if j%2==0 else 1
        c=o+sg*(150+140*r()); h=a-(56+80*r())
        p0=(o,a); p1=((o+c)/2+26*sg, a-14); p2=(c,h)
        delay=math.floor(550+j*dl+0.5)  # JavaScript rounds halves up
        ea=math.degrees(qa(p0,p1,p2,1))
        while ea>180: ea-=360
        while ea<-180: ea+=360
        br.append({'d':'M '+pr(p0)+' Q '+pr(p1)+' '+pr(p2),'label':fo['name'].upper(),'labelX':f1(o+(c-o)*0.6),'labelY':f1(a+(h-a)*0.6-9),'labelAngle':f1(min(42,max(-42,ea))),'delay':delay,'path':fo['path']})
        smp=[]
        def walk(nd):
            for ch in nd['children']:
                if len(smp)>=6: return
                if ch['type']=='file': smp.append(ch)
                else: walk(ch)
        walk(fo)
        kk=max(2,min(6,len(smp) if smp else 3))
        for q in range(kk):
            t=0.5+q/(kk-1)*0.5
            pt=qp(p0,p1,p2,t); th=qa(p0,p1,p2,t)
            m=8+20*r(); dirn=th+(math.pi/2 if sg>0 else -math.pi/2)
            fl=smp[q%len(smp)] if smp else {'name':fo['name'],'path':fo['path']+'/'+str(q),'size':0}
            lv.append({'x':f1(pt[0]+math.cos(dirn)*m),'y':f1(pt[1]+math.sin(dirn)*m),'angle':f1(math.degrees(th)),'length':f1(26+16*r()),'width':f1(5+3*r()),'status':st(S,s['commit'],fl['path']),'delay':delay+180+70*q,'path':fl['path']})
    rf=[c for c in s['tree']['children'] if c['type']=='file'][:5]; F=len(rf)
    for u,fl in enumerate(rf):
        phi=-90+(u-(F-1)/2)*26+(10*r()-5); dd=40+34*r()
        lv.append({'x':f1(A+math.cos(math.radians(phi))*dd),'y':f1(250.8+math.sin(math.radians(phi))*dd),'angle':f1(phi),'length':f1(28+14*r()),'width':f1(5+3*r()),'status':st(S,s['commit'],fl['path']),'delay':math.floor(950+80*u+0.5),'path':fl['path']})
    return {'trunk':trunk,'branches':br,'leaves':lv}
def hist(s):
    ev=s['events']; r=mul32(h32(s['project']+'|history|'+(ev[0]['sha'] if ev else '')))
    stem=[(300.8+(18*r()-9), 690-583.6*(i/14)) for i in range(15)]
    sh=ev[:12]; N=len(sh); stp=90+170*(1-min(max(len(ev),1),40)/40)
    lv=[]
    for j,e in enumerate(sh):
        a=674-551.6*(0.5 if N==1 else j/(N-1)); sg=1 if j%2==0 else -1
        msg=e['message']
        lv.append({'x':f1(xat(stem,a)+7*sg),'y':f1(a),'angle':f1((-52 if sg>0 else -128)+(14*r()-7)),'length':f1(28+14*r()),'width':f1(5.5+2.5*r()),'status':'progress' if j==0 else 'done','delay':math.floor(420+j*stp*1.15+0.5),'path':e['sha'],'label':msg[:35]+'…' if len(msg)>36 else msg,'sub':e['sha']+(' · '+e['date'] if e['date'] else ''),'side':sg})
    return {'trunk':'M '+' L '.join(pr(p) for p in stem),'leaves':lv}
s=json.load(open(sys.argv[1]))
print(json.dumps({'arch':arch(s),'history':hist(s)},ensure_ascii=False,indent=1))
