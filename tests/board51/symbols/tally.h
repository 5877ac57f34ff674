extern unsigned int total;
extern __bit overflowed;
unsigned char add_sample(unsigned char value);
