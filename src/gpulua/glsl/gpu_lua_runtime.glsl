struct KrpValue{uint tag;float n;uint s;};
struct KrpTuple{KrpValue v[8];int count;};
FProj krp_proj;
vec3 krp_owner;
float krp_owner_id;
bool krp_failed;
bool krp_loaded;
uint krp_line;
uvec4 krp_error;
vec3 krp_surface(vec2 start,vec2 end);
#include "krp_scalar_atan_text.glsl"
KrpValue krp_nil(){return KrpValue(0u,0.0,0u);}
KrpValue krp_num(float n){return KrpValue(1u,n,0u);}
KrpValue krp_bool(bool b){return KrpValue(2u,b?1.0:0.0,0u);}
KrpValue krp_string(uint s){return KrpValue(3u,0.0,s);}
KrpTuple krp_empty(){KrpTuple t;for(int i=0;i<8;i++)t.v[i]=krp_nil();t.count=0;return t;}
KrpTuple krp_one(KrpValue v){KrpTuple t=krp_empty();t.v[0]=v;t.count=1;return t;}
void krp_fault(uint code){if(!krp_failed)krp_error=uvec4(code,krp_line,1u,0u);krp_failed=true;}
bool krp_truth(KrpValue v){return !(v.tag==0u||(v.tag==2u&&v.n==0.0));}
bool krp_equal(KrpValue a,KrpValue b){
if(a.tag!=b.tag)return false;
if(a.tag==0u)return true;
if(a.tag>=3u)return a.s==b.s;
return a.n==b.n;}
float krp_number(KrpValue v){
if(v.tag==1u)return v.n;
float n;
if(v.tag==3u&&krp_parse_number(v.s,n))return n;
krp_fault(1u);return 0.0;}
bool krp_less(KrpValue a,KrpValue b,bool equal){
if(a.tag==3u&&b.tag==3u){uint x=krp_rank(a.s);uint y=krp_rank(b.s);return equal?x<=y:x<y;}
if(a.tag!=1u||b.tag!=1u){krp_fault(1u);return false;}
return equal?a.n<=b.n:a.n<b.n;}
float krp_pow(float a,float b){
if(b==0.0)return 1.0;
if(a<0.0){
if(b!=floor(b))return uintBitsToFloat(0x7fc00000u);
float r=pow(-a,b);
return mod(b,2.0)==1.0?-r:r;}
return pow(a,b);}
KrpValue krp_arithmetic(int op,KrpValue a,KrpValue b){
float x=krp_number(a);float y=krp_number(b);float r;
switch(op){
case 0:r=x+y;break;
case 1:r=x-y;break;
case 2:r=x*y;break;
case 3:r=x/y;break;
case 4:r=x-floor(x/y)*y;break;
default:r=krp_pow(x,y);break;}
return krp_num(r);}
bool krp_is_number(KrpValue v,float n){return v.tag==1u&&v.n==n;}
bool krp_is_string(KrpValue v,uint s){return v.tag==3u&&v.s==s;}
KrpTuple krp_call(KrpValue f,KrpTuple args){
KrpTuple r=krp_empty();
if(f.tag!=4u){krp_fault(1u);return r;}
int c=args.count;
KrpValue a0=args.v[0];KrpValue a1=args.v[1];
switch(f.s){
case 1u:
if(c!=0)krp_fault(2u);
return krp_one(krp_num(16777216.0));
case 2u:{
if(c!=1){krp_fault(2u);return r;}
vec3 t;
if(krp_is_number(a0,16777216.0))t=vec3(krp_proj.a.xy,krp_proj.e.x);
else if(krp_is_number(a0,krp_owner_id))t=krp_owner;
else{krp_fault(3u);return r;}
r.v[0]=krp_num(t.x);r.v[1]=krp_num(t.y);r.v[2]=krp_num(t.z);r.v[3]=krp_num(1.0);r.v[4]=krp_num(1.0);r.count=5;
return r;}
case 3u:
if(c!=2){krp_fault(2u);return r;}
if(krp_is_number(a0,16777216.0)&&krp_is_string(a1,KRP_PROJECTILE))return krp_one(krp_num(1.0));
if(krp_is_number(a0,16777216.0)&&krp_is_string(a1,KRP_VELOCITY))return krp_one(krp_num(2.0));
krp_fault(3u);return r;
case 4u:
if(c!=2){krp_fault(2u);return r;}
if(krp_is_number(a0,2.0)&&krp_is_string(a1,KRP_MOTION)){
r.v[0]=krp_num(krp_proj.a.z*60.0);r.v[1]=krp_num(krp_proj.a.w*60.0);r.count=2;return r;}
if(krp_is_number(a0,1.0)&&krp_is_string(a1,KRP_WHO))return krp_one(krp_num(krp_owner_id));
krp_fault(3u);return r;
case 5u:
if(c==4&&krp_is_number(a0,2.0)&&krp_is_string(a1,KRP_MOTION)){
vec2 v=vec2(krp_number(args.v[2]),krp_number(args.v[3]));
if(!krp_failed)krp_proj.a.zw=v/60.0;
return r;}
if(c==3){
if(!krp_is_number(a0,2.0)||!krp_is_string(a1,KRP_GRAVITY)){krp_fault(3u);return r;}
float g=krp_number(args.v[2]);
if(!krp_failed)krp_proj.b.z=g/3600.0;
return r;}
krp_fault(2u);return r;
case 6u:
case 7u:
if(c!=1||!krp_is_string(a0,KRP_UTIL)){krp_fault(3u);return r;}
if(f.s==7u||!krp_loaded){krp_loaded=true;krp_module_init();}
return r;
case 8u:{
if(c!=4){krp_fault(2u);return r;}
vec4 ray=vec4(krp_number(a0),krp_number(a1),krp_number(args.v[2]),krp_number(args.v[3]));
if(krp_failed)return r;
vec3 hit=krp_surface(ray.xy,ray.zw);
if(hit.z<0.0){krp_fault(15u);return r;}
r.v[0]=krp_bool(hit.z>0.0);r.v[1]=krp_num(hit.x);r.v[2]=krp_num(hit.y);r.count=3;
return r;}
case 9u:{
if(c!=3){krp_fault(2u);return r;}
if(!krp_is_number(a0,16777216.0)){krp_fault(3u);return r;}
vec2 p=vec2(krp_number(a1),krp_number(args.v[2]));
if(!krp_failed)krp_proj.a.xy=p;
return r;}
case 10u:
case 11u:
case 13u:
case 14u:{
if(c!=1){krp_fault(2u);return r;}
float x=krp_number(a0);
if(f.s==10u)return krp_one(krp_num(abs(x)));
if(f.s==11u)return krp_one(krp_num(sqrt(x)));
if(f.s==13u)return krp_one(krp_num(cos(x)));
return krp_one(krp_num(sin(x)));}
case 12u:
case 15u:{
if(c!=2){krp_fault(2u);return r;}
float y=krp_number(a0);float x=krp_number(a1);
return krp_one(krp_num(f.s==12u?krp_scalar_atan(y,x):max(y,x)));}
default:
krp_fault(3u);return r;}}
