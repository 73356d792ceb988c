// The wizard's checks and page 2's fees in the real client: the fee summary, the wallet and its
// deposit, the count box, the 20-foot rows, the confirm box, the address records and the
// required-field and phone checks of page 1.
import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { messageAfter, openWizard, pick, startOrders, stopOrders, until } from './orders.mjs';

// Sets counts and prices as the count box and the booked row would, and recomputes.
function setFees(driver, counts, prices) {
  return driver.executeScript(`
    const [counts, prices] = arguments;
    for (const type of ['20GP', '40GP', '40HQ', '45HQ']) {
      $('#_' + type).val(counts[type] || 0);
      $('#price' + type).val(prices[type] == null ? '0' : prices[type]);
    }
    calcPrice();
    return {
      fee: { total: orderFeeJson.totalFee, counts: ['20GP', '40GP', '40HQ', '45HQ'].map((t) => orderFeeJson[t]) },
      parts: Array.from(document.querySelectorAll('#queryprice_neworder .orderFee span'))
        .filter((span) => getComputedStyle(span).display !== 'none').map((span) => span.textContent),
    };`, counts, prices);
}

describe('order fees and checks', () => {
  let orders;
  let driver;

  before(async () => {
    orders = await startOrders();
    driver = orders.driver;
    await openWizard(driver);
  });

  after(async () => stopOrders(orders));

  beforeEach(async () => {
    await driver.executeScript(`
      $('.qp_msg_div').html('');
      $('#payType0').prop('checked', true);
      $('#agreeContact').prop('checked', true);
      $('#queryprice_neworder').show();`);
  });

  it('sums the counted types and shows only their parts', async () => {
    const { fee, parts } = await setFees(driver, { '20GP': 2, '40HQ': 1 }, { '20GP': '1000', '40GP': '1500', '40HQ': '1800' });
    assert.equal(fee.total, 3800);
    assert.deepEqual(parts, ['基础运费', 'CNY 3800', 'CNY 1000 (20GPx2个)', 'CNY 1800 (40HQx1个)']);
    const half = await setFees(driver, { '40GP': 1 }, { '40GP': '1234.5' });
    assert.equal(half.fee.total, 1234);
  });

  it('checks the wallet against the total and keeps the deposit; monthly settlement skips it', async () => {
    await setFees(driver, { '20GP': 2, '40HQ': 1 }, { '20GP': '1000', '40HQ': '1800' });
    await driver.executeScript("$('#shippingTail').val('1'); $('#shippingTailName').val('车头');");
    const cases = [
      { wallet: 4000, pay: 'payType0', ok: true, text: '' },
      { wallet: 3900, pay: 'payType0', ok: false, text: '钱包余额不够支付，请先充值(需要留200元押金)' },
      { wallet: 3500, pay: 'payType0', ok: false, text: '钱包余额不够支付，请先充值' },
      { wallet: 0, pay: 'payType2', ok: true, text: '' },
    ];
    for (const c of cases) {
      const result = await driver.executeScript(`
        $('.qp_msg_div').html('');
        orderFeeJson.walletCount = arguments[0];
        $('#' + arguments[1]).prop('checked', true);
        return { ok: validStep2(), text: $('.qp_msg_div').text() };`, c.wallet, c.pay);
      assert.deepEqual(result, { ok: c.ok, text: c.text }, `wallet ${c.wallet} ${c.pay}`);
    }
  });

  it('refuses no containers, a counted type without a price and an unticked agreement', async () => {
    const cases = [
      { counts: {}, prices: { '20GP': '1000' }, agree: true, text: '货箱数量不为0' },
      { counts: { '40GP': 1 }, prices: { '40GP': 'null' }, agree: true, text: '40GP暂无运价,不能下单' },
      { counts: { '40GP': 1 }, prices: { '40GP': '0' }, agree: true, text: '总费用不为0' },
      { counts: { '40GP': 1 }, prices: { '40GP': '900' }, agree: false, text: '请同意协议' },
    ];
    for (const c of cases) {
      await setFees(driver, c.counts, c.prices);
      const result = await driver.executeScript(`
        $('.qp_msg_div').html('');
        orderFeeJson.walletCount = 100000;
        $('#agreeContact').prop('checked', arguments[0]);
        return { ok: validStep2(), text: $('.qp_msg_div').text() };`, c.agree);
      assert.deepEqual(result, { ok: false, text: c.text });
    }
  });

  it('keeps the count box between 0 and 1000 and turns typed text into 0', async () => {
    await setFees(driver, {}, {});
    await driver.executeScript("$('#queryprice_neworder .neworder_page_2').show(); $('#queryprice_neworder .neworder_page_1').hide();");
    await pick(driver, 'containerType', '40GP');
    const [minus, plus] = await driver.findElements(By.css('#queryprice_neworder .em_num .i_num'));
    const box = await driver.findElement(By.id('containerNum'));
    const state = () => driver.executeScript("return [$('#containerNum').val(), $('#_40GP').val(), $('#_40GP').attr('data-value')]");

    await driver.executeScript("$('#containerNum').val(999).change()");
    await plus.click();
    await plus.click();
    assert.deepEqual(await state(), ['1000', '1000', '1000']);
    await driver.executeScript("$('#containerNum').val(0).change()");
    await minus.click();
    assert.deepEqual(await state(), ['0', '0', '0']);
    const type = async (text) => {
      await driver.executeScript("$('#containerNum').val('')");
      await box.sendKeys(text, Key.TAB);
    };
    await type('12a');
    assert.deepEqual(await state(), ['0', '0', '0']);
    await driver.executeScript("$('#containerNum').val('')");
    await plus.click();
    assert.deepEqual(await state(), ['0', '0', '0']);
    await type('1500');
    assert.deepEqual(await state(), ['1500', '1500', '1500']);
    // Only "+" stops at 1000: "-" on a count typed above it counts down from there.
    await minus.click();
    assert.deepEqual(await state(), ['1499', '1499', '1499']);

    // Another type shows its own count, and back again.
    await pick(driver, 'containerType', '20GP');
    assert.equal(await driver.executeScript("return $('#containerNum').val()"), '0');
    await pick(driver, 'containerType', '40GP');
    assert.equal(await driver.executeScript("return $('#containerNum').val()"), '1499');
    await driver.executeScript("$('#containerNum').val(0).change()");
  });

  it('shows the 20-foot rows only while 20GP is counted and then requires the placement', async () => {
    const visible = () => driver.executeScript("return $('#queryprice_neworder .disGP20').map((i, el) => $(el).is(':visible')).get()");
    await driver.executeScript("$('#queryprice_neworder .neworder_page_2').show(); $('#estimateGrossWeight').val('2');");
    await setFees(driver, { '20GP': 1 }, { '20GP': '1000' });
    assert.deepEqual(await visible(), [true, true]);
    await driver.executeScript(`$('#shippingTailName').val('车头'); $('#shippingTail').val('1');
      $('#doubleContainerName').val('接受双拼'); $('#doubleContainer').val('1');`);
    await driver.executeScript("$('#shippingTailName, #shippingTail').val('')");
    assert.deepEqual(await messageAfter(driver, "return validNull('neworder_page_2')"), [false, '摆放位置 不为空']);

    await setFees(driver, { '40HQ': 1 }, { '40HQ': '1800' });
    assert.deepEqual(await visible(), [false, false]);
    assert.deepEqual(await driver.executeScript(
      "return ['shippingTailName', 'shippingTail', 'doubleContainerName', 'doubleContainer'].map((id) => $('#' + id).val())"),
    ['', '', '', '']);
    await driver.executeScript("$('.qp_msg_div').html('')");
    assert.deepEqual(await messageAfter(driver, "return validNull('neworder_page_2')"), [true, '']);
  });

  it('opens each picker of page 2 at its field after the wizard was scrolled', async () => {
    await driver.executeScript("$('#queryprice_neworder .neworder_page_1').hide(); $('#queryprice_neworder .neworder_page_2').show();");
    for (const field of ['estimateGrossWeight', 'cyReservationName', 'containerType']) {
      const scrolled = await driver.executeScript(`
        const wizard = document.getElementById('queryprice_neworder');
        wizard.scrollTop = wizard.scrollHeight;
        document.getElementById(arguments[0]).click();
        return wizard.scrollTop;`, field);
      assert.ok(scrolled > 40, `${field}: scrolled by ${scrolled}`);
      await until(driver, "const box = document.getElementById('PoPy'); return !!box && box.style.top !== ''", `${field} picker`);
      const gap = await driver.executeScript(`
        const field = document.getElementById(arguments[0]).getBoundingClientRect();
        const box = document.getElementById('PoPy').getBoundingClientRect();
        const gap = Math.min(Math.abs(box.top - field.bottom), Math.abs(box.bottom - field.top));
        Iput.colse();
        return gap;`, field);
      assert.ok(gap <= 3, `${field}: the picker is ${gap} px off its field`);
    }
    await driver.executeScript("document.getElementById('queryprice_neworder').scrollTop = 0;");
  });

  it('warns about a short packing time once per picked value', async () => {
    await driver.executeScript(`
      $('#queryprice_neworder .neworder_page_2').hide(); $('#queryprice_neworder .neworder_page_1').show();
      $('#expectedPackingDate').val('');
      window.__packWarnings = 0;
      window.__disMsg = window.disMsg;
      window.disMsg = function (html) {
        if (String(html).indexOf('您的预约时间过短') === 0) window.__packWarnings += 1;
        return window.__disMsg.apply(this, arguments);
      };`);
    const warnings = () => driver.executeScript('return window.__packWarnings');
    const field = await driver.findElement(By.id('expectedPackingDate'));
    const remark = await driver.findElement(By.id('consignRemark'));
    // Times of today are always too short a notice.
    const pickTime = async (index) => {
      await field.click();
      await until(driver, "return $('.xdsoft_datetimepicker:visible .xdsoft_time').length > 2", 'date-time picker');
      const before = await driver.executeScript("return $('#expectedPackingDate').val()");
      await driver.executeScript("$('.xdsoft_datetimepicker:visible .xdsoft_time').eq(arguments[0]).trigger('click')", index);
      await until(driver, `return $('#expectedPackingDate').val() !== ${JSON.stringify(before)}`, 'time picked');
      await remark.click();
    };
    try {
      await pickTime(0);
      assert.equal(await warnings(), 1);
      await field.click();
      await remark.click();
      await field.click();
      await remark.click();
      assert.equal(await warnings(), 1, 'leaving the field again');
      await pickTime(1);
      assert.equal(await warnings(), 2, 'another time');
    } finally {
      await driver.executeScript("window.disMsg = window.__disMsg; $('.xdsoft_datetimepicker').hide(); $('#expectedPackingDate').val('');");
    }
  });

  it('gives a confirm message over 12 characters the small text', async () => {
    const classes = await driver.executeScript(`
      createConfirm('closeConfirm()', '一二三四五六七八九十一二三');
      const long = $('.qp_confirm_div').hasClass('fs_12');
      createConfirm('closeConfirm()', '一二三四五六七八九十一二');
      const short = $('.qp_confirm_div').hasClass('fs_12');
      createConfirm('closeConfirm()', null);
      const text = $('.qp_confirm_div .qp_confirm_msg_div').text();
      const boxes = $('.qp_confirm_div').length;
      return { long, short, text, boxes };`);
    assert.deepEqual(classes, { long: true, short: false, text: '确认提交?', boxes: 1 });
    await driver.findElement(By.xpath("//div[contains(@class,'qp_confirm_div')]/a[text()='取消']")).click();
    assert.equal(await driver.executeScript("return $('.qp_confirm_div').is(':visible') || $('#queryprice_sheld_div').is(':visible')"), false);
    await driver.executeScript("$('#queryprice_sheld_div').show()");
  });

  it('sends the address rows that exist, in row order, each record closed by ~~', async () => {
    const records = await driver.executeScript(`
      addAddr(); addAddr(); addAddr();
      const rowsAfterThree = $('#queryprice_neworder .factory_row_li').map((i, el) => el.id).get();
      removeAddr(2);
      addAddr();
      $('#factoryName1').val('一号厂'); $('#contactMobile1').val('13800000001');
      $('#factoryName5').val('五号仓'); $('#contactMobile5').val('0755-1234567');
      $('#address_usage5').prop('checked', true);
      const data = getCreateOrderdata();
      const multFactory = new URLSearchParams(data).get('multFactory');
      return { rowsAfterThree, rows: $('#queryprice_neworder .factory_row_li').map((i, el) => el.id).get(), multFactory, data };`);
    assert.deepEqual(records.rowsAfterThree, ['addr1', 'addr2']);
    assert.deepEqual(records.rows, ['addr1', 'addr5']);
    const parts = records.multFactory.split('@@');
    assert.equal(parts.length, 2);
    for (const part of parts) assert.ok(part.endsWith('~~'), part);
    const fields = parts.map((part) => Object.fromEntries(part.slice(0, -2).split('~~').map((pair) => pair.split('='))));
    assert.deepEqual(Object.keys(fields[0]), ['address_usage', 'cofaId', 'uaid', 'factoryName', 'contactPerson',
      'contactMobile', 'contactTelephone', 'provinceId', 'cityId', 'districtId', 'locationId', 'provinceName',
      'cityName', 'districtName', 'locationName', 'factoryAddress']);
    assert.equal(fields[0].factoryName, '一号厂');
    assert.equal(fields[0].locationId, '440304001');
    assert.equal(fields[0].districtName, '福田区');
    assert.equal(fields[0].address_usage, '0');
    assert.equal(fields[1].factoryName, '五号仓');
    assert.equal(fields[1].address_usage, '1');
    assert.match(records.data, /^orderType=1&formid=/);
    await driver.executeScript('removeAddr(5)');
  });

  it('names the empty required fields of page 1, then the placeholder-only phone', async () => {
    await driver.executeScript("document.querySelector('#queryprice_neworder .neworder_close').click()");
    assert.equal(await driver.executeScript("return $('#queryprice_neworder').is(':visible') || $('#queryprice_sheld_div').is(':visible')"), false);
    await openWizard(driver);
    const pressNext = "$(\"#queryprice_neworder a:contains('下一步')\")[0].click()";
    assert.deepEqual(await messageAfter(driver, pressNext), [null, '预计装箱时间,报关方式,是否过磅 不为空']);

    await pick(driver, 'customsTypeName', '出口清关');
    await pick(driver, 'isWeightName', '不过磅');
    await driver.executeScript("$('#expectedPackingDate').val('2030-01-02 10:00'); $('.qp_msg_div').html('');");
    assert.deepEqual(await messageAfter(driver, pressNext), [null, '请输入手机或者座机']);
    await driver.executeScript("$('#contactMobile1').val('手机或者座机'); $('.qp_msg_div').html('');");
    assert.deepEqual(await messageAfter(driver, pressNext), [null, '请输入手机或者座机']);
    assert.equal(await driver.executeScript("return $('#so').is(':visible')"), false);

    await driver.findElement(By.id('contactMobile1')).clear();
    await driver.findElement(By.id('contactMobile1')).sendKeys('13800000001');
    await driver.findElement(By.xpath("//a[text()='下一步']")).click();
    await until(driver, "return $('#so').is(':visible') && !$('#expectedPackingDate').is(':visible')", 'page 2');
  });

  it('shows the sign-in box to a signed-out user and refuses an uncertified company', async () => {
    await driver.executeScript("closeneworder(); $('.qp_msg_div').html(''); isonline_ = 0;");
    await driver.findElement(By.id('order_a0')).click();
    assert.deepEqual(await driver.executeScript(
      "return [$('#queryprice_login').is(':visible'), $('#queryprice_sheld_div').is(':visible'), $('#queryprice_neworder').is(':visible')]"),
    [true, true, false]);
    await driver.findElement(By.css('.queryprice_login_close')).click();
    await until(driver, 'return isonline_ == 1', 'session refreshed');
    await driver.executeScript("zjhorgstatus_ = '';");
    assert.deepEqual(await messageAfter(driver, "document.getElementById('order_a0').click()"), [null, '未认证不能订车']);
    assert.equal(await driver.executeScript("return $('#queryprice_neworder').is(':visible') || $('#queryprice_login').is(':visible')"), false);
  });
});
